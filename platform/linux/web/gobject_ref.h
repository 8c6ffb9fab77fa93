#pragma once
// Owning references to GObject-style objects. Main thread only.

#include <glib-object.h>

#include <memory>
#include <utility>

namespace zol::web::gtk {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};

// Takes over one reference.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <typename T>
GObjectPtr<T> adoptRef(T* object) {
  return GObjectPtr<T>(object);
}

template <typename T>
GObjectPtr<T> retainRef(T* object) {
  if (object) g_object_ref(object);
  return GObjectPtr<T>(object);
}

// A shared reference for closures that must be copyable (std::function).
template <typename T>
std::shared_ptr<T> sharedRef(T* object) {
  if (object) g_object_ref(object);
  return std::shared_ptr<T>(object, [](T* held) {
    if (held) g_object_unref(held);
  });
}

}  // namespace zol::web::gtk
