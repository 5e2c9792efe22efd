#pragma once

#include <glib.h>

#include <memory>

namespace dv::platform::glib {

// A GLib callback (a reply, a child watch, a signal) may run after the C++ object it was set up
// for has gone. Its user data is then a weak reference to that object, made by `newWeakRef` and
// freed by `deleteWeakRef` (or handed to GLib as the data's destroy function); `lockWeakRef`
// answers null once the object has gone, and the callback does nothing for it.
//
// An object not owned by a shared_ptr gives out references through a member made with
// `selfReference(this)`, which it resets first thing in its destructor.
template <typename T>
gpointer newWeakRef(const std::shared_ptr<T>& target) {
  return new std::weak_ptr<T>(target);
}

template <typename T>
std::shared_ptr<T> lockWeakRef(gpointer data) {
  return static_cast<std::weak_ptr<T>*>(data)->lock();
}

template <typename T>
void deleteWeakRef(gpointer data) {
  delete static_cast<std::weak_ptr<T>*>(data);
}

// Owns nothing: only there to be referred to weakly.
template <typename T>
std::shared_ptr<T> selfReference(T* self) {
  return std::shared_ptr<T>(self, [](T*) {});
}

}  // namespace dv::platform::glib
