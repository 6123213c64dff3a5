#pragma once
// Delegates: a callable value made of an object and a function, used for
// tasks, thread bodies and callbacks.
//
// A delegate is two plain words and never allocates, so it can be copied
// into queues and records freely (it is trivially copyable):
//   - the object word: the bound object, or the free function itself;
//   - the function word: a small stub that knows the object's class and the
//     member function, or InvokeStaticFunction for a free function.
// The member function is fixed when the delegate is made, so the stub calls
// it directly; a virtual member function dispatches on the object's dynamic
// class as any call through a pointer would.
//
//   struct loader { void on_block(void* data); };
//   auto d = fastdelegate::MakeDelegate<&loader::on_block>(&my_loader);
//   fastdelegate::FastDelegate<void (int)> f(&free_function);
//   d(data);
//
// Two delegates are equal when both words are equal (same object, same
// function); a delegate is empty when both words are null, and only an empty
// delegate may not be called. Delegates hold no reference to their object:
// the owner keeps the object alive while the delegate may run. Any thread.

#include <utility>

#include "core/log/debug.h"

namespace fastdelegate {

template <class Signature>
class FastDelegate;

template <class R, class... Args>
class FastDelegate<R(Args...)> {
public:
    using function_type = R (*)(Args...);

    constexpr FastDelegate() = default;

    // Wraps a free function; a null function gives the empty delegate.
    FastDelegate(function_type function)
        : m_object(reinterpret_cast<void*>(function)), m_function(function ? &InvokeStaticFunction : nullptr)
    {
    }

    // Binds `object` and the member function `Method` of its class (or of a
    // base class); the call may convert the arguments as a direct call would.
    template <auto Method, class C>
    static FastDelegate bind(C* object)
    {
        return FastDelegate(const_cast<void*>(static_cast<const void*>(object)),
                            &invoke_member<Method, C>);
    }

    R operator()(Args... args) const
    {
        uassert_msg(m_function, "calling an empty delegate");
        return m_function(m_object, std::forward<Args>(args)...);
    }

    bool empty() const { return !m_object && !m_function; }
    explicit operator bool() const { return !empty(); }
    void clear() { *this = FastDelegate(); }

    friend bool operator==(const FastDelegate& a, const FastDelegate& b)
    {
        return a.m_object == b.m_object && a.m_function == b.m_function;
    }

private:
    using stub_type = R (*)(void* object, Args...);

    FastDelegate(void* object, stub_type function) : m_object(object), m_function(function) {}

    // The object word carries the free function itself.
    static R InvokeStaticFunction(void* object, Args... args)
    {
        return reinterpret_cast<function_type>(object)(std::forward<Args>(args)...);
    }

    template <auto Method, class C>
    static R invoke_member(void* object, Args... args)
    {
        return (static_cast<C*>(object)->*Method)(std::forward<Args>(args)...);
    }

    void* m_object = nullptr;
    stub_type m_function = nullptr;
};

// The older spellings: arguments first, the result type last (void when
// omitted).
template <class R = void>
using FastDelegate0 = FastDelegate<R()>;
template <class A1, class R = void>
using FastDelegate1 = FastDelegate<R(A1)>;
template <class A1, class A2, class R = void>
using FastDelegate2 = FastDelegate<R(A1, A2)>;
template <class A1, class A2, class A3, class R = void>
using FastDelegate3 = FastDelegate<R(A1, A2, A3)>;

namespace implement {

template <class Method>
struct member_signature;

template <class C, class R, class... Args>
struct member_signature<R (C::*)(Args...)> {
    using type = R(Args...);
};

template <class C, class R, class... Args>
struct member_signature<R (C::*)(Args...) const> {
    using type = R(Args...);
};

} // namespace implement

// Makes the delegate whose signature is the member function's own:
// MakeDelegate<&worker::run>(this) is a FastDelegate<void (void*)> when
// run is `void worker::run(void*)`.
template <auto Method, class C>
FastDelegate<typename implement::member_signature<decltype(Method)>::type> MakeDelegate(C* object)
{
    return FastDelegate<typename implement::member_signature<decltype(Method)>::type>::template bind<Method>(
        object);
}

} // namespace fastdelegate
