#include "model/testknobs.h"

namespace Corvale {

TestKnobs& testKnobs()
{
    // Never destroyed: the pool's threads and static destructors may read
    // it to the end of the run.
    static TestKnobs* const knobs = new TestKnobs;
    return *knobs;
}

}  // namespace Corvale
