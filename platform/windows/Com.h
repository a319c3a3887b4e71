#pragma once

#include <windows.h>

#include <objbase.h>
#include <wrl/client.h>

#include <atomic>
#include <optional>
#include <string>
#include <utility>

#include "platform/windows/WideText.h"

namespace virela::platform {

using Microsoft::WRL::ComPtr;

// Null when the object does not offer the interface.
template <typename Interface>
ComPtr<Interface> queryInterface(IUnknown* object, REFIID id) {
    ComPtr<Interface> result;
    object->QueryInterface(id, reinterpret_cast<void**>(result.GetAddressOf()));
    return result;
}

// Calls `read` with the place for a text that COM allocates, and returns that text as UTF-8.
template <typename Read>
std::optional<std::string> readComText(Read read) {
    struct Owner {
        LPWSTR text = nullptr;
        ~Owner() { CoTaskMemFree(text); }
    } owner;
    if (FAILED(read(&owner.text)) || !owner.text) return std::nullopt;
    return toUtf8(owner.text);
}

// Makes the calling thread a single-threaded apartment while it lives, unless the thread's owner has already made it
// another kind, which it then leaves alone. It must end on the thread that made it.
class SingleThreadedApartment {
public:
    SingleThreadedApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~SingleThreadedApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    SingleThreadedApartment(const SingleThreadedApartment&) = delete;
    SingleThreadedApartment& operator=(const SingleThreadedApartment&) = delete;

    bool isReady() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

template <typename Interface, typename Function, typename Invoke = decltype(&Interface::Invoke)>
class ComCallback;

// Presents a function as a COM handler. No exception passes from it into the caller's code.
template <typename Interface, typename Function, typename... Arguments>
class ComCallback<Interface, Function, HRESULT (STDMETHODCALLTYPE Interface::*)(Arguments...)> final
    : public Interface {
public:
    ComCallback(REFIID id, Function function) : id_(id), function_(std::move(function)) {}

    HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override {
        // The function may close the view, which releases its handlers.
        const ComPtr<Interface> keepAlive(this);
        try {
            function_(arguments...);
        } catch (...) {
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        *object = id == id_ || id == IID_IUnknown ? this : nullptr;
        if (!*object) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }

    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG remaining = --references_;
        if (remaining == 0) delete this;
        return remaining;
    }

private:
    IID id_;
    Function function_;
    std::atomic<ULONG> references_{0};
};

template <typename Interface, typename Function>
ComPtr<Interface> comCallback(REFIID id, Function function) {
    return new ComCallback<Interface, Function>(id, std::move(function));
}

}  // namespace virela::platform
