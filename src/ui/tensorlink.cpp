#include "ui/tensorlink.h"

namespace Corvale {

namespace {
TensorWindowLink idleLink;
TensorWindowLink* current = &idleLink;
}  // namespace

TensorWindowLink& tensorWindow() { return *current; }

void setTensorWindowLink(TensorWindowLink* link) { current = link ? link : &idleLink; }

}  // namespace Corvale
