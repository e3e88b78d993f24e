/*
 * Keeps the one tensor-window link: a do-nothing link until one is installed, and a factory run
 * lazily to make the window.
 */
#include "ui/tensorlink.h"

#include "model/corvale.h"

namespace Corvale {

namespace {
TensorWindowLink idleLink;
TensorWindowLink* current = &idleLink;
std::function<void()> factory;
bool making = false;
}  // namespace

TensorWindowLink& tensorWindow()
{
    // `making` keeps a call made while the factory runs from starting the factory a second time.
    if (current == &idleLink && TensorWindowVisible && factory && !making) {
        making = true;
        factory();
        making = false;
    }
    return *current;
}

TensorWindowLink* installedTensorWindowLink() { return current == &idleLink ? nullptr : current; }

void setTensorWindowFactory(std::function<void()> make) { factory = std::move(make); }

void setTensorWindowLink(TensorWindowLink* link) { current = link ? link : &idleLink; }

}  // namespace Corvale
