#pragma once

// The VST3 interfaces, and the little that is needed to implement and hold them. Nothing else of the SDK is used.

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstnoteexpression.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstphysicalui.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <atomic>
#include <cstring>

namespace virela::vst3 {

using namespace Steinberg;

constexpr tresult resultOf(bool succeeded) { return succeeded ? kResultOk : kResultFalse; }

inline bool isSameId(const char* a, const char* b) { return a && std::memcmp(a, b, sizeof(TUID)) == 0; }

// Null when the object is, or lacks the interface.
template <typename Interface>
IPtr<Interface> query(FUnknown* object, const TUID id) {
    void* found = nullptr;
    if (!object || object->queryInterface(id, &found) != kResultOk) return nullptr;
    return owned(static_cast<Interface*>(found));
}

// One line of an object's answer to queryInterface.
struct Offer {
    const char* id;
    FUnknown* interface;
};

inline tresult answerQuery(const TUID wanted, void** result, std::initializer_list<Offer> offers) {
    if (!result) return kInvalidArgument;
    *result = nullptr;
    for (const Offer& offer : offers) {
        if (!isSameId(wanted, offer.id)) continue;
        offer.interface->addRef();
        *result = offer.interface;
        return kResultOk;
    }
    return kNoInterface;
}

// Counts the references to an object made with `new`. Its maker holds the first.
template <typename... Bases>
class Counted : public Bases... {
public:
    using Bases::Bases...;
    virtual ~Counted() = default;

    uint32 PLUGIN_API addRef() final { return ++references_; }
    uint32 PLUGIN_API release() final {
        const uint32 left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<uint32> references_{1};
};

}  // namespace virela::vst3
