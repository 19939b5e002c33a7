#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <memory>
#include <type_traits>
#include <utility>

namespace wl {

// A QObject shared by several holders whose teardown must run on the object's own
// thread (the GUI thread for observable state): when the last holder lets go on another
// thread, the deletion is posted to the object's thread instead of running in place.
template <typename T, typename... Args> std::shared_ptr<T> makeThreadBoundShared(Args&&... args)
{
    static_assert(std::is_base_of_v<QObject, T>);
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), [](T* object) {
        if (object->thread() == QThread::currentThread())
            delete object;
        else
            object->deleteLater();
    });
}

} // namespace wl
