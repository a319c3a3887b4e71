// Linked into a program together with the plug-in's libraries, this takes the place of the system's `createDesktop`.

#include <stdexcept>

#include "tools/pagehost/HeadlessScreen.h"

namespace virela {
namespace {

HeadlessScreen* nextScreen = nullptr;

}  // namespace

void HeadlessScreen::takeNextEditor() { nextScreen = this; }

std::unique_ptr<platform::Desktop> platform::createDesktop() {
    if (!nextScreen) throw std::logic_error("No screen has asked for this editor.");
    return std::exchange(nextScreen, nullptr)->createDesktop();
}

}  // namespace virela
