/* luabridge: the binding layer between C++ classes and Lua 5.3 that the
 * engine's and the GUI's Lua bindings are written in.
 *
 *   luabridge::getGlobalNamespace (L)
 *     .beginNamespace ("SORREL")
 *       .beginClass<Foo> ("Foo")            // objects held by pointer
 *         .addFunction ("bar", &Foo::bar)
 *         .addStaticFunction ("make", &Foo::make)
 *         .addProperty ("size", &Foo::size)
 *       .endClass ()
 *       .beginSharedPtrClass<Obj> ("Obj")   // objects held by shared pointer
 *       .endClass ()
 *       .deriveSharedPtrClass<Sub, Obj> ("Sub")
 *       .endClass ()
 *     .endNamespace ();
 *
 * Every class has three tables: the static table (the namespace entry:
 * static functions and constants), the class table (the metatable of
 * mutable objects: every member) and the const table (the metatable of
 * const objects: const members and property getters only). Properties
 * live in "__propget" and "__propset" of those tables.
 *
 * Every bound C function catches C++ exceptions (argument errors
 * included) and turns them into Lua errors only after the C++ frames are
 * gone, so a script can never unwind through C++ code or crash the
 * process. LuaRef calls run protected and throw LuaException.
 *
 * One lua_State per thread: none of this locks. Binding and calling
 * allocate. */
#pragma once

#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <lua5.3/lua.hpp>

namespace luabridge {

/* A Lua error seen from C++: the message of the failed call. */
class LuaException : public std::exception
{
public:
	LuaException (lua_State* L, int code)
		: _code (code)
	{
		char const* m = lua_isstring (L, -1) ? lua_tostring (L, -1) : 0;
		_what = m ? m : "(error object is not a string)";
		lua_pop (L, 1);
	}
	explicit LuaException (std::string const& what)
		: _code (LUA_ERRRUN)
		, _what (what)
	{
	}
	char const* what () const noexcept override { return _what.c_str (); }
	int code () const { return _code; }

private:
	int _code;
	std::string _what;
};

/* Thrown by argument conversion; becomes a Lua argument error. */
class ArgError : public std::runtime_error
{
public:
	ArgError (int index, std::string const& msg)
		: std::runtime_error ("bad argument #" + std::to_string (index) + " (" + msg + ")")
	{
	}
};

namespace detail {

/* The class record kept as light userdata key in the registry: its
 * name, its parent and the pointer adjustment to it. */
struct ClassInfo {
	std::string name;
	ClassInfo const* parent = nullptr;
	void* (*to_parent) (void*) = nullptr;
	bool shared = false;
	/* objects that belong to something that can go away under Lua (a
	 * session): they are dropped by invalidate_guarded */
	bool guarded = false;
};

template <class T>
struct ClassKey {
	static ClassInfo info;
};
template <class T>
ClassInfo ClassKey<T>::info;

/* The userdata of every bound object. The pointer is of the class the
 * object was pushed as; keep holds the shared owner, if any. */
struct Holder {
	void* ptr;
	ClassInfo const* cls;
	bool is_const;
	boost::shared_ptr<void> keep;
	lua_State* L;
};

/* The live guarded objects of each interpreter. */
struct Guarded {
	std::mutex lock;
	std::map<lua_State*, std::set<Holder*>> live;

	static Guarded& instance ();
	void add (Holder*);
	void remove (Holder*);
	/* Moves the holders out and forgets them, so that releasing their
	 * objects (which may run destructors) happens without the lock. */
	std::set<Holder*> take (lua_State*);
};

/* t[name] = top of stack, popped; raw, so that the property metamethods
 * of namespace tables are not involved. */
inline void
rawsetfield (lua_State* L, int idx, char const* name)
{
	idx = lua_absindex (L, idx);
	lua_pushstring (L, name);
	lua_insert (L, -2);
	lua_rawset (L, idx);
}

inline char const*
metatable_key (bool is_const)
{
	return is_const ? "const" : "class";
}

/* Pushes the class or const table of a class from the registry. */
void push_class_table (lua_State* L, ClassInfo const* cls, bool is_const);

Holder* to_holder (lua_State* L, int idx);

/* The object as a pointer to cls, walking the parent chain; null when it
 * is not one. */
void* cast_to (Holder const* h, ClassInfo const* want);

template <class T>
T*
get_object (lua_State* L, int idx, bool want_mutable, boost::shared_ptr<void>* keep = 0)
{
	typedef typename std::remove_cv<T>::type U;
	if (lua_isnil (L, idx)) {
		return nullptr;
	}
	Holder* h = to_holder (L, idx);
	if (!h) {
		throw ArgError (idx, ClassKey<U>::info.name + " expected, got " + luaL_typename (L, idx));
	}
	if (!h->ptr) {
		throw ArgError (idx, h->cls->name + " is gone (its session was closed)");
	}
	void* p = cast_to (h, &ClassKey<U>::info);
	if (!p) {
		throw ArgError (idx, ClassKey<U>::info.name + " expected, got " + h->cls->name);
	}
	if (want_mutable && h->is_const) {
		throw ArgError (idx, "const " + h->cls->name + " cannot be changed");
	}
	if (keep) {
		*keep = h->keep;
	}
	return static_cast<T*> (p);
}

template <class T>
void
push_object (lua_State* L, T* p, bool is_const, boost::shared_ptr<void> const& keep)
{
	typedef typename std::remove_cv<T>::type U;
	if (!p) {
		lua_pushnil (L);
		return;
	}
	ClassInfo const* cls = &ClassKey<U>::info;
	if (cls->name.empty ()) {
		throw std::runtime_error ("unregistered class in a Lua binding");
	}
	void* mem = lua_newuserdata (L, sizeof (Holder));
	Holder* h = new (mem) Holder { const_cast<U*> (p), cls, is_const, keep, L };
	push_class_table (L, cls, is_const);
	lua_setmetatable (L, -2);
	if (cls->guarded) {
		Guarded::instance ().add (h);
	}
}

} // namespace detail

class LuaRef;

namespace detail {
/* Classes converted by value, not as bound objects. */
template <class T>
struct is_value_class : std::false_type {
};
template <>
struct is_value_class<std::string> : std::true_type {
};
template <>
struct is_value_class<LuaRef> : std::true_type {
};
template <class T>
struct is_value_class<boost::shared_ptr<T>> : std::true_type {
};
template <class T>
struct is_value_class<boost::weak_ptr<T>> : std::true_type {
};
template <class T>
struct is_value_class<std::list<T>> : std::true_type {
};
template <class T>
struct is_value_class<std::vector<T>> : std::true_type {
};
template <class T>
struct is_bound_class : std::integral_constant<bool, std::is_class<T>::value && !is_value_class<T>::value> {
};
} // namespace detail

/* Stack<T>: moving a T between C++ and the Lua stack. get() throws
 * ArgError on a wrong type. */
template <class T, class Enable = void>
struct Stack {
	/* registered classes, by value: a copy is not made; they must come
	 * as pointers, references or shared pointers */
};

namespace detail {

/* A number for an integer argument of type T, refused when T cannot hold
 * it: a negative count must not wrap to four billion. Fractions are cut
 * toward zero, as C++ converts them. */
template <class T>
T
checked_integer (lua_State* L, int i, long double v)
{
	if (std::isnan (v)) {
		throw ArgError (i, "number expected, got nan");
	}
	long double const t = std::trunc (v);
	if (std::is_unsigned<T>::value && t < 0) {
		throw ArgError (i, "non-negative number expected, got " + std::string (luaL_tolstring (L, i, 0)));
	}
	if (t < (long double) std::numeric_limits<T>::min () || t > (long double) std::numeric_limits<T>::max ()) {
		throw ArgError (i, "number out of range, got " + std::string (luaL_tolstring (L, i, 0)));
	}
	return (T) t;
}

} // namespace detail

template <class T>
struct Stack<T, typename std::enable_if<std::is_integral<T>::value && !std::is_same<T, bool>::value>::type> {
	static void push (lua_State* L, T v) { lua_pushinteger (L, (lua_Integer) v); }
	static T get (lua_State* L, int i)
	{
		int isnum = 0;
		lua_Integer v = lua_tointegerx (L, i, &isnum);
		if (isnum) {
			return detail::checked_integer<T> (L, i, (long double) v);
		}
		if (lua_type (L, i) == LUA_TNUMBER) {
			return detail::checked_integer<T> (L, i, (long double) lua_tonumber (L, i));
		}
		throw ArgError (i, std::string ("number expected, got ") + luaL_typename (L, i));
	}
};

template <class T>
struct Stack<T, typename std::enable_if<std::is_enum<T>::value>::type> {
	static void push (lua_State* L, T v) { lua_pushinteger (L, (lua_Integer) v); }
	static T get (lua_State* L, int i) { return (T) Stack<long long>::get (L, i); }
};

template <class T>
struct Stack<T, typename std::enable_if<std::is_floating_point<T>::value>::type> {
	static void push (lua_State* L, T v) { lua_pushnumber (L, (lua_Number) v); }
	static T get (lua_State* L, int i)
	{
		int isnum = 0;
		lua_Number v = lua_tonumberx (L, i, &isnum);
		if (!isnum) {
			throw ArgError (i, std::string ("number expected, got ") + luaL_typename (L, i));
		}
		if (std::isnan (v)) {
			throw ArgError (i, "number expected, got nan");
		}
		return (T) v;
	}
};

template <>
struct Stack<bool> {
	static void push (lua_State* L, bool v) { lua_pushboolean (L, v); }
	static bool get (lua_State* L, int i) { return lua_toboolean (L, i); }
};

template <>
struct Stack<std::string> {
	static void push (lua_State* L, std::string const& s) { lua_pushlstring (L, s.data (), s.size ()); }
	static std::string get (lua_State* L, int i)
	{
		if (lua_type (L, i) != LUA_TSTRING && lua_type (L, i) != LUA_TNUMBER) {
			throw ArgError (i, std::string ("string expected, got ") + luaL_typename (L, i));
		}
		size_t n = 0;
		char const* s = lua_tolstring (L, i, &n);
		return std::string (s, n);
	}
};
template <>
struct Stack<std::string const&> : Stack<std::string> {
};

template <>
struct Stack<char const*> {
	static void push (lua_State* L, char const* s)
	{
		if (s) {
			lua_pushstring (L, s);
		} else {
			lua_pushnil (L);
		}
	}
	/* Points into the Lua string, which stays on the stack during the call. */
	static char const* get (lua_State* L, int i)
	{
		if (lua_isnil (L, i)) {
			return nullptr;
		}
		if (lua_type (L, i) != LUA_TSTRING && lua_type (L, i) != LUA_TNUMBER) {
			throw ArgError (i, std::string ("string expected, got ") + luaL_typename (L, i));
		}
		return lua_tostring (L, i);
	}
};

/* String literals, as keys and call arguments from C++. */
template <size_t N>
struct Stack<char[N]> {
	static void push (lua_State* L, char const* s) { lua_pushstring (L, s); }
};

template <class T>
struct Stack<T*, typename std::enable_if<std::is_class<T>::value>::type> {
	static void push (lua_State* L, T* p)
	{
		detail::push_object (L, p, std::is_const<T>::value, boost::shared_ptr<void> ());
	}
	static T* get (lua_State* L, int i) { return detail::get_object<T> (L, i, !std::is_const<T>::value); }
};

template <class T>
struct Stack<T&, typename std::enable_if<detail::is_bound_class<typename std::remove_cv<T>::type>::value>::type> {
	static void push (lua_State* L, T& r) { Stack<T*>::push (L, &r); }
	static T& get (lua_State* L, int i)
	{
		T* p = Stack<T*>::get (L, i);
		if (!p) {
			throw ArgError (i, detail::ClassKey<typename std::remove_cv<T>::type>::info.name +
						   " expected, got nil");
		}
		return *p;
	}
};

/* Bound classes by value: a result becomes a copy that Lua owns, an
 * argument is a copy of the object given. */
template <class T>
struct Stack<T,
	     typename std::enable_if<detail::is_bound_class<T>::value && std::is_copy_constructible<T>::value>::type> {
	static void push (lua_State* L, T const& v)
	{
		T* p = new T (v);
		boost::shared_ptr<T> owner (p);
		detail::push_object (L, p, false, owner);
	}
	static T get (lua_State* L, int i)
	{
		T const* p = Stack<T const*>::get (L, i);
		if (!p) {
			throw ArgError (i, detail::ClassKey<T>::info.name + " expected, got nil");
		}
		return *p;
	}
};

/* Numbers and booleans by (non-const) reference: the call gets a copy of
 * the Lua value, and what the function leaves in it goes back to Lua in
 * the table of arguments (see ArgTable). */
template <class T>
struct Stack<T&, typename std::enable_if<(std::is_arithmetic<T>::value || std::is_enum<T>::value) &&
					 !std::is_const<T>::value>::type> {
	static void push (lua_State* L, T v) { Stack<T>::push (L, v); }
	static T get (lua_State* L, int i) { return Stack<T>::get (L, i); }
};

template <class T>
struct Stack<boost::shared_ptr<T>> {
	static void push (lua_State* L, boost::shared_ptr<T> const& p)
	{
		detail::push_object (L, p.get (), std::is_const<T>::value,
				     boost::static_pointer_cast<void> (
					     boost::const_pointer_cast<typename std::remove_cv<T>::type> (p)));
	}
	static boost::shared_ptr<T> get (lua_State* L, int i)
	{
		boost::shared_ptr<void> keep;
		T* p = detail::get_object<T> (L, i, !std::is_const<T>::value, &keep);
		if (!p) {
			return boost::shared_ptr<T> ();
		}
		if (!keep) {
			throw ArgError (i, "object is not held by a shared pointer");
		}
		return boost::shared_ptr<T> (keep, p);
	}
};
template <class T>
struct Stack<boost::shared_ptr<T> const&> : Stack<boost::shared_ptr<T>> {
};

template <class T>
struct Stack<boost::weak_ptr<T>> {
	static void push (lua_State* L, boost::weak_ptr<T> const& p)
	{
		Stack<boost::shared_ptr<T>>::push (L, p.lock ());
	}
	static boost::weak_ptr<T> get (lua_State* L, int i) { return Stack<boost::shared_ptr<T>>::get (L, i); }
};
template <class T>
struct Stack<boost::weak_ptr<T> const&> : Stack<boost::weak_ptr<T>> {
};

/* Lists become Lua arrays (1-based); arrays become lists. */
template <class T>
struct Stack<std::list<T>> {
	static void push (lua_State* L, std::list<T> const& l)
	{
		lua_createtable (L, (int) l.size (), 0);
		lua_Integer n = 0;
		for (auto const& v : l) {
			Stack<T>::push (L, v);
			lua_rawseti (L, -2, ++n);
		}
	}
	static std::list<T> get (lua_State* L, int i)
	{
		if (!lua_istable (L, i)) {
			throw ArgError (i, std::string ("table expected, got ") + luaL_typename (L, i));
		}
		std::list<T> l;
		lua_Integer n = (lua_Integer) lua_rawlen (L, i);
		for (lua_Integer k = 1; k <= n; ++k) {
			lua_rawgeti (L, i, k);
			int top = lua_gettop (L);
			l.push_back (Stack<T>::get (L, top));
			lua_pop (L, 1);
		}
		return l;
	}
};
template <class T>
struct Stack<std::list<T> const&> : Stack<std::list<T>> {
};

template <class T>
struct Stack<std::vector<T>> {
	static void push (lua_State* L, std::vector<T> const& v)
	{
		lua_createtable (L, (int) v.size (), 0);
		for (size_t k = 0; k < v.size (); ++k) {
			Stack<T>::push (L, v[k]);
			lua_rawseti (L, -2, (lua_Integer) k + 1);
		}
	}
	static std::vector<T> get (lua_State* L, int i)
	{
		std::list<T> l = Stack<std::list<T>>::get (L, i);
		return std::vector<T> (l.begin (), l.end ());
	}
};
template <class T>
struct Stack<std::vector<T> const&> : Stack<std::vector<T>> {
};

/* Arithmetic by const reference converts as by value. */
template <class T>
struct Stack<T const&, typename std::enable_if<std::is_arithmetic<T>::value || std::is_enum<T>::value>::type>
	: Stack<T> {
};

namespace detail {

typedef int (*Body) (lua_State*);

/* Runs a C++ body and raises its exception as a Lua error once the C++
 * frames are gone. */
template <Body body>
int
protect (lua_State* L)
{
	int n = -1;
	try {
		n = body (L);
	} catch (ArgError const& e) {
		lua_pushstring (L, e.what ());
	} catch (LuaException const& e) {
		lua_pushstring (L, e.what ());
	} catch (std::exception const& e) {
		lua_pushfstring (L, "C++ exception: %s", e.what ());
	} catch (...) {
		lua_pushstring (L, "unknown C++ exception");
	}
	if (n < 0) {
		return lua_error (L);
	}
	return n;
}

/* Arguments are held as their converter gives them: references to
 * bound objects, values otherwise. */
template <class T>
struct ArgStore {
	typedef decltype (Stack<T>::get (nullptr, 0)) type;
};

template <class F>
struct FuncTraits;

template <class R, class... A>
struct FuncTraits<R (*) (A...)> {
	typedef R result;
	typedef void cls;
	static constexpr bool is_const = false;
	typedef std::tuple<A...> args;
};

template <class C, class R, class... A>
struct FuncTraits<R (C::*) (A...)> {
	typedef R result;
	typedef C cls;
	static constexpr bool is_const = false;
	typedef std::tuple<A...> args;
};

template <class C, class R, class... A>
struct FuncTraits<R (C::*) (A...) const> {
	typedef R result;
	typedef C cls;
	static constexpr bool is_const = true;
	typedef std::tuple<A...> args;
};

/* The bound class an argument type refers to, if any. */
template <class T, class Enable = void>
struct ObjectArg : std::false_type {
};
template <class T>
struct ObjectArg<T*, typename std::enable_if<std::is_class<T>::value>::type> : std::true_type {
	typedef typename std::remove_cv<T>::type cls;
};
template <class T>
struct ObjectArg<boost::shared_ptr<T>> : std::true_type {
	typedef typename std::remove_cv<T>::type cls;
};
template <class T>
struct ObjectArg<boost::shared_ptr<T> const&> : ObjectArg<boost::shared_ptr<T>> {
};
template <class T>
struct ObjectArg<boost::weak_ptr<T>> : ObjectArg<boost::shared_ptr<T>> {
};
template <class T>
struct ObjectArg<boost::weak_ptr<T> const&> : ObjectArg<boost::shared_ptr<T>> {
};

template <class A, bool = ObjectArg<A>::value>
struct ArgClassName {
	static std::string get () { return std::string (); }
};
template <class A>
struct ArgClassName<A, true> {
	static std::string get () { return ClassKey<typename ObjectArg<A>::cls>::info.name; }
};

/* An object argument must be there: the functions bound take no null
 * object (a nil would reach C++ as a null pointer). */
template <class A>
typename ArgStore<A>::type
get_argument (lua_State* L, int i)
{
	if (ObjectArg<A>::value && lua_isnoneornil (L, i)) {
		std::string name = ArgClassName<A>::get ();
		throw ArgError (i, (name.empty () ? std::string ("object") : name) + " expected, got " +
					   luaL_typename (L, i));
	}
	return Stack<A>::get (L, i);
}

/* Arguments are converted in order: a braced list is evaluated left to
 * right, a call's argument list is not. */
template <class... A>
struct Converted {
	template <size_t... I>
	static std::tuple<typename ArgStore<A>::type...> get ([[maybe_unused]] lua_State* L, int first,
							      std::index_sequence<I...>)
	{
		return std::tuple<typename ArgStore<A>::type...> { get_argument<A> (L, first + (int) I)... };
	}
};

template <class F>
F
upvalue_function (lua_State* L)
{
	F f;
	std::memcpy (&f, lua_touserdata (L, lua_upvalueindex (1)), sizeof (F));
	return f;
}

template <class F>
void
push_function_upvalue (lua_State* L, F f)
{
	void* mem = lua_newuserdata (L, sizeof (F));
	std::memcpy (mem, &f, sizeof (F));
}

template <class R>
struct Caller {
	template <class Fn>
	static int run (lua_State* L, Fn&& fn)
	{
		Stack<R>::push (L, fn ());
		return 1;
	}
};
template <>
struct Caller<void> {
	template <class Fn>
	static int run (lua_State*, Fn&& fn)
	{
		fn ();
		return 0;
	}
};

/* The reference convention: a function with an argument taken by
 * non-const reference to a plain value returns its result (if any) and
 * then a table of all its arguments, from 1, as the call left them. */
template <class A>
struct IsRefArg
	: std::integral_constant<bool, std::is_lvalue_reference<A>::value &&
					       !std::is_const<typename std::remove_reference<A>::type>::value &&
					       !is_bound_class<typename std::remove_reference<A>::type>::value> {
};

template <class... A>
struct ArgTable {
	static constexpr bool wanted = (IsRefArg<A>::value || ...);

	template <class Tuple, size_t... I>
	static int push (lua_State* L, Tuple& args, std::index_sequence<I...>)
	{
		if (!wanted) {
			return 0;
		}
		lua_createtable (L, (int) sizeof...(A), 0);
		int dummy[] = { 0, (Stack<A>::push (L, std::get<I> (args)), lua_rawseti (L, -2, (lua_Integer) I + 1),
				    0)... };
		(void) dummy;
		return 1;
	}
};

template <class F, class Tuple>
struct Apply;
template <class F, class... A>
struct Apply<F, std::tuple<A...>> {
	typedef FuncTraits<F> Tr;
	typedef typename Tr::result R;

	static int free_body (lua_State* L)
	{
		F f = upvalue_function<F> (L);
		auto args = Converted<A...>::get (L, 1, std::index_sequence_for<A...> ());
		int const n = Caller<R>::run (L, [&] () -> R { return std::apply (f, args); });
		return n + ArgTable<A...>::push (L, args, std::index_sequence_for<A...> ());
	}

	static int member_body (lua_State* L)
	{
		typedef typename Tr::cls C;
		typedef typename std::conditional<Tr::is_const, C const, C>::type Self;
		F f = upvalue_function<F> (L);
		Self* self = get_object<Self> (L, 1, !Tr::is_const);
		if (!self) {
			throw ArgError (1, ClassKey<C>::info.name + " expected, got nil");
		}
		auto args = Converted<A...>::get (L, 2, std::index_sequence_for<A...> ());
		int const n = Caller<R>::run (L, [&] () -> R {
			return std::apply (
				[&] (auto&&... a) -> R { return (self->*f) (std::forward<decltype (a)> (a)...); },
				args);
		});
		return n + ArgTable<A...>::push (L, args, std::index_sequence_for<A...> ());
	}
};

template <class F>
int
call_free (lua_State* L)
{
	return protect<&Apply<F, typename FuncTraits<F>::args>::free_body> (L);
}

template <class F>
int
call_member (lua_State* L)
{
	return protect<&Apply<F, typename FuncTraits<F>::args>::member_body> (L);
}

/* A member function taking the lua_State: int (C::*) (lua_State*). */
template <class C, class F>
int
cfunc_member_body (lua_State* L)
{
	F f = upvalue_function<F> (L);
	C* self = get_object<C> (L, 1, true);
	if (!self) {
		throw ArgError (1, ClassKey<C>::info.name + " expected, got nil");
	}
	return (self->*f) (L);
}

template <class C, class F>
int
cfunc_member (lua_State* L)
{
	return protect<&cfunc_member_body<C, F>> (L);
}

/* Class (args...) in Lua: a new object that Lua owns, deleted when its
 * value is collected. */
template <class T, class... A>
struct Construct {
	static int body (lua_State* L)
	{
		auto args = Converted<A...>::get (L, 2, std::index_sequence_for<A...> ());
		T* p = std::apply ([] (auto&&... a) { return new T (std::forward<decltype (a)> (a)...); }, args);
		boost::shared_ptr<T> owner (p);
		push_object (L, p, false, owner);
		return 1;
	}
};

template <class T, class... A>
int
call_constructor (lua_State* L)
{
	return protect<&Construct<T, A...>::body> (L);
}

/* Data members. */
template <class C, class V>
int
data_get_body (lua_State* L)
{
	typedef V C::*M;
	M m = upvalue_function<M> (L);
	C const* self = get_object<C const> (L, 1, false);
	if (!self) {
		throw ArgError (1, "object expected");
	}
	Stack<V>::push (L, self->*m);
	return 1;
}

template <class C, class V>
int
data_set_body (lua_State* L)
{
	typedef V C::*M;
	M m = upvalue_function<M> (L);
	C* self = get_object<C> (L, 1, true);
	if (!self) {
		throw ArgError (1, "object expected");
	}
	self->*m = Stack<V>::get (L, 2);
	return 0;
}

/* Metamethods shared by every class table. */

/* __index: the table chain, then property getters up the parents. */
int index_meta (lua_State* L);

int newindex_meta (lua_State* L);

int gc_meta (lua_State* L);

/* The object at the root of a holder's class chain: the pointer that
 * two holders of one object agree on whatever class they were pushed as. */
void* root_pointer (Holder const* h, ClassInfo const** root);

int eq_meta (lua_State* L);

int tostring_meta (lua_State* L);

/* obj:isnil () -- a pushed null is nil already; kept for scripts that ask. */
int sameinstance (lua_State* L);

/* __index and __newindex of namespace and static tables: properties first. */
int ns_index (lua_State* L);

int ns_newindex (lua_State* L);

int readonly_error (lua_State* L);

/* Gives the metatable on top its empty property tables, and hides it from
 * scripts when the program asks. */
void add_property_tables (lua_State* L);

} // namespace detail

class Namespace;

/* Set at start-up by the embedding program: hide metatables from
 * scripts (getmetatable gives false). */
struct Security {
	static bool hides_metatables () { return flag (); }
	static void set_hide_metatables (bool y) { flag () = y; }

private:
	static bool& flag ();
};

template <class T>
class Class
{
public:
	/* Stack on entry: ..., namespace table. */
	Class (lua_State* L, Namespace* parent, char const* name, detail::ClassInfo const* base,
	       void* (*to_base) (void*), bool shared);

	template <class F>
	Class& addFunction (char const* name, F f)
	{
		static_assert (std::is_member_function_pointer<F>::value, "addFunction takes a member function");
		detail::push_function_upvalue (_L, f);
		lua_pushcclosure (_L, &detail::call_member<F>, 1);
		set_member (name, detail::FuncTraits<F>::is_const);
		return *this;
	}

	/* A member taking the lua_State, returning its result count. */
	template <class C>
	Class& addCFunction (char const* name, int (C::*f) (lua_State*))
	{
		typedef int (C::*F) (lua_State*);
		detail::push_function_upvalue (_L, f);
		lua_pushcclosure (_L, &detail::cfunc_member<T, F>, 1);
		set_member (name, false);
		return *this;
	}

	/* A plain function as a method: the object is its first argument. */
	template <class R, class... A>
	Class& addExtFunction (char const* name, R (*f) (A...))
	{
		detail::push_function_upvalue (_L, f);
		lua_pushcclosure (_L, &detail::call_free<R (*) (A...)>, 1);
		set_member (name, true);
		return *this;
	}

	/* A lua_CFunction as a method of both tables. */
	Class& addLuaCFunction (char const* name, lua_CFunction f)
	{
		lua_pushcfunction (_L, f);
		set_member (name, true);
		return *this;
	}

	/* Calling the class's table makes an object owned by Lua:
	 * addConstructor<void (*) (int, std::string)> (). */
	template <class Sig>
	Class& addConstructor ()
	{
		lua_getmetatable (_L, -3); // static table's
		lua_pushcfunction (_L, &ConstructorOf<Sig>::call);
		lua_setfield (_L, -2, "__call");
		lua_pop (_L, 1);
		return *this;
	}

	template <class F>
	Class& addStaticFunction (char const* name, F f)
	{
		detail::push_function_upvalue (_L, f);
		lua_pushcclosure (_L, &detail::call_free<F>, 1);
		detail::rawsetfield (_L, -4, name); // static table
		return *this;
	}

	Class& addStaticCFunction (char const* name, lua_CFunction f)
	{
		lua_pushcfunction (_L, f);
		detail::rawsetfield (_L, -4, name);
		return *this;
	}

	/* A getter member (const) and an optional setter member. */
	template <class G>
	Class& addProperty (char const* name, G getter)
	{
		static_assert (std::is_member_function_pointer<G>::value, "getter must be a member function");
		add_getter (name, getter);
		return *this;
	}

	template <class G, class S>
	Class& addProperty (char const* name, G getter, S setter)
	{
		add_getter (name, getter);
		lua_getfield (_L, -2, "__propset"); // class table
		detail::push_function_upvalue (_L, setter);
		lua_pushcclosure (_L, &detail::call_member<S>, 1);
		lua_setfield (_L, -2, name);
		lua_pop (_L, 1);
		return *this;
	}

	/* A property read (and written, with a setter) by functions taking
	 * the object at 1 (and the value at 2), for what a getter and setter
	 * pair cannot say: a member object handed out as the object itself. */
	Class& addLuaProperty (char const* name, lua_CFunction getter, lua_CFunction setter = nullptr)
	{
		for (int t : { -1, -2 }) {
			lua_getfield (_L, t, "__propget");
			lua_pushcfunction (_L, getter);
			lua_setfield (_L, -2, name);
			lua_pop (_L, 1);
		}
		if (setter) {
			lua_getfield (_L, -2, "__propset");
			lua_pushcfunction (_L, setter);
			lua_setfield (_L, -2, name);
			lua_pop (_L, 1);
		}
		return *this;
	}

	/* A data member, writable unless is_writable is false. */
	template <class V>
	Class& addData (char const* name, V T::*m, bool is_writable = true)
	{
		for (int t : { -1, -2 }) {
			lua_getfield (_L, t, "__propget");
			detail::push_function_upvalue (_L, m);
			lua_pushcclosure (_L, &detail::protect<&detail::data_get_body<T, V>>, 1);
			lua_setfield (_L, -2, name);
			lua_pop (_L, 1);
		}
		if (is_writable) {
			lua_getfield (_L, -2, "__propset");
			detail::push_function_upvalue (_L, m);
			lua_pushcclosure (_L, &detail::protect<&detail::data_set_body<T, V>>, 1);
			lua_setfield (_L, -2, name);
			lua_pop (_L, 1);
		}
		return *this;
	}

	/* A constant in the static table. */
	template <class V>
	Class& addConst (char const* name, V v)
	{
		Stack<V>::push (_L, v);
		detail::rawsetfield (_L, -4, name);
		return *this;
	}

	/* Objects of this class are dropped by invalidate_guarded. */
	Class& setGuarded ()
	{
		detail::ClassKey<T>::info.guarded = true;
		return *this;
	}

	Namespace& endClass ();

private:
	/* Stack: ..., ns, static, class, const. A const member goes into both
	 * object tables, any other only into the class table. */
	void set_member (char const* name, bool is_const)
	{
		if (is_const) {
			lua_pushvalue (_L, -1);
			lua_setfield (_L, -3, name);
		}
		lua_setfield (_L, -3, name);
	}

	template <class G>
	void add_getter (char const* name, G getter)
	{
		for (int t : { -1, -2 }) {
			lua_getfield (_L, t, "__propget");
			detail::push_function_upvalue (_L, getter);
			lua_pushcclosure (_L, &detail::call_member<G>, 1);
			lua_setfield (_L, -2, name);
			lua_pop (_L, 1);
		}
	}

	template <class Sig>
	struct ConstructorOf;
	template <class... A>
	struct ConstructorOf<void (*) (A...)> {
		static int call (lua_State* L) { return detail::call_constructor<T, A...> (L); }
	};

	lua_State* _L;
	Namespace* _parent;
};

class Namespace
{
public:
	/* Stack on entry: ..., table of the namespace (left there). */
	explicit Namespace (lua_State* L, Namespace* parent = nullptr)
		: _L (L)
		, _parent (parent)
	{
	}

	/* Opens a child namespace, made (with its metatable) only when it does
	 * not exist yet. */
	Namespace beginNamespace (char const* name)
	{
		lua_pushstring (_L, name);
		lua_rawget (_L, -2);
		if (!lua_istable (_L, -1)) {
			lua_pop (_L, 1);
			lua_newtable (_L);
			make_ns_metatable (_L);
			lua_pushvalue (_L, -1);
			detail::rawsetfield (_L, -3, name);
		}
		return Namespace (_L, this);
	}

	/* Ending the global namespace pops the global table. */
	Namespace& endNamespace ()
	{
		lua_pop (_L, 1);
		return _parent ? *_parent : *this;
	}

	template <class R, class... A>
	Namespace& addFunction (char const* name, R (*f) (A...))
	{
		detail::push_function_upvalue (_L, f);
		lua_pushcclosure (_L, &detail::call_free<R (*) (A...)>, 1);
		detail::rawsetfield (_L, -2, name);
		return *this;
	}

	Namespace& addCFunction (char const* name, lua_CFunction f)
	{
		lua_pushcfunction (_L, f);
		detail::rawsetfield (_L, -2, name);
		return *this;
	}

	template <class V>
	Namespace& addConst (char const* name, V v)
	{
		Stack<V>::push (_L, v);
		detail::rawsetfield (_L, -2, name);
		return *this;
	}

	/* A value read through a getter each time (the namespace's __propget). */
	template <class R>
	Namespace& addProperty (char const* name, R (*getter) ())
	{
		if (!lua_getmetatable (_L, -1)) {
			make_ns_metatable (_L);
			lua_getmetatable (_L, -1);
		}
		lua_getfield (_L, -1, "__propget");
		detail::push_function_upvalue (_L, getter);
		lua_pushcclosure (_L, &detail::call_free<R (*) ()>, 1);
		lua_setfield (_L, -2, name);
		lua_pop (_L, 2);
		return *this;
	}

	template <class T>
	Class<T> beginClass (char const* name)
	{
		return Class<T> (_L, this, name, nullptr, nullptr, false);
	}

	template <class T, class Base>
	Class<T> deriveClass (char const* name)
	{
		return Class<T> (_L, this, name, &detail::ClassKey<Base>::info, &upcast<T, Base>, false);
	}

	template <class T>
	Class<T> beginSharedPtrClass (char const* name)
	{
		return Class<T> (_L, this, name, nullptr, nullptr, true);
	}

	template <class T, class Base>
	Class<T> deriveSharedPtrClass (char const* name)
	{
		return Class<T> (_L, this, name, &detail::ClassKey<Base>::info, &upcast<T, Base>, true);
	}

	/* Namespace tables get a metatable with property tables; the
	 * metatable itself is hidden when the layer hides metatables. */
	static void make_ns_metatable (lua_State*);

private:
	template <class D, class B>
	static void* upcast (void* p)
	{
		return static_cast<B*> (static_cast<D*> (p));
	}

	lua_State* _L;
	Namespace* _parent;
};

/* Drops every object of a guarded class that the interpreter still
 * holds: they become unusable (a Lua error on use) and their shared
 * owners are released now, while what they refer to still exists. */
void invalidate_guarded (lua_State*);

/* The global table as a namespace. It already exists: only entries are
 * added to it. */
inline Namespace
getGlobalNamespace (lua_State* L)
{
	lua_pushglobaltable (L);
	return Namespace (L, nullptr);
}

template <class T>
Class<T>::Class (lua_State* L, Namespace* parent, char const* name, detail::ClassInfo const* base,
		 void* (*to_base) (void*), bool shared)
	: _L (L)
	, _parent (parent)
{
	detail::ClassInfo& info = detail::ClassKey<T>::info;
	info.name = name;
	info.parent = base;
	info.to_parent = to_base;
	info.shared = shared;

	lua_rawgetp (L, LUA_REGISTRYINDEX, &info);
	if (lua_istable (L, -1)) {
		/* re-opened: continue adding to its tables */
		lua_getfield (L, -1, "static");
		lua_getfield (L, -2, "class");
		lua_getfield (L, -3, "const");
		lua_remove (L, -4);
		return;
	}
	lua_pop (L, 1);

	/* static table, entered in the namespace */
	lua_newtable (L);
	lua_pushvalue (L, -1);
	detail::rawsetfield (L, -3, name);
	Namespace::make_ns_metatable (L);

	for (bool is_const : { false, true }) {
		lua_newtable (L);
		lua_pushboolean (L, 1);
		lua_rawsetp (L, -2, &detail::ClassKey<detail::Holder>::info);
		lua_pushcfunction (L, &detail::index_meta);
		lua_setfield (L, -2, "__index");
		lua_pushcfunction (L, &detail::newindex_meta);
		lua_setfield (L, -2, "__newindex");
		lua_pushcfunction (L, &detail::gc_meta);
		lua_setfield (L, -2, "__gc");
		lua_pushcfunction (L, &detail::eq_meta);
		lua_setfield (L, -2, "__eq");
		lua_pushcfunction (L, &detail::tostring_meta);
		lua_setfield (L, -2, "__tostring");
		lua_pushcfunction (L, &detail::sameinstance);
		lua_setfield (L, -2, "sameinstance");
		detail::add_property_tables (L);
		if (base) {
			detail::push_class_table (L, base, is_const);
			lua_setfield (L, -2, "__parent");
		}
	}

	/* registry record: { static, class, const } */
	lua_newtable (L);
	lua_pushvalue (L, -4);
	lua_setfield (L, -2, "static");
	lua_pushvalue (L, -3);
	lua_setfield (L, -2, "class");
	lua_pushvalue (L, -2);
	lua_setfield (L, -2, "const");
	lua_rawsetp (L, LUA_REGISTRYINDEX, &info);
}

template <class T>
Namespace&
Class<T>::endClass ()
{
	lua_pop (_L, 3);
	return *_parent;
}

/* A reference to a Lua value, held in the registry. Calls are protected:
 * a Lua error throws LuaException. */
class LuaRef
{
public:
	explicit LuaRef (lua_State* L)
		: _L (L)
		, _ref (LUA_REFNIL)
	{
	}

	template <class T>
	LuaRef (lua_State* L, T const& v)
		: _L (L)
	{
		Stack<T>::push (L, v);
		_ref = luaL_ref (L, LUA_REGISTRYINDEX);
	}

	LuaRef (LuaRef const& o)
		: _L (o._L)
	{
		o.push ();
		_ref = luaL_ref (_L, LUA_REGISTRYINDEX);
	}
	LuaRef& operator= (LuaRef const& o)
	{
		if (this != &o) {
			luaL_unref (_L, LUA_REGISTRYINDEX, _ref);
			_L = o._L;
			o.push ();
			_ref = luaL_ref (_L, LUA_REGISTRYINDEX);
		}
		return *this;
	}
	~LuaRef () { luaL_unref (_L, LUA_REGISTRYINDEX, _ref); }

	/* The value on top of the stack, which is popped. */
	static LuaRef fromStack (lua_State* L)
	{
		LuaRef r (L);
		r._ref = luaL_ref (L, LUA_REGISTRYINDEX);
		return r;
	}
	static LuaRef fromStack (lua_State* L, int idx)
	{
		lua_pushvalue (L, idx);
		return fromStack (L);
	}
	static LuaRef newTable (lua_State* L)
	{
		lua_newtable (L);
		return fromStack (L);
	}

	lua_State* state () const { return _L; }
	void push () const { lua_rawgeti (_L, LUA_REGISTRYINDEX, _ref); }
	int type () const
	{
		push ();
		int t = lua_type (_L, -1);
		lua_pop (_L, 1);
		return t;
	}
	bool isNil () const { return type () == LUA_TNIL; }
	bool isNumber () const { return type () == LUA_TNUMBER; }
	bool isString () const { return type () == LUA_TSTRING; }
	bool isTable () const { return type () == LUA_TTABLE; }
	bool isFunction () const { return type () == LUA_TFUNCTION; }
	bool isUserdata () const { return type () == LUA_TUSERDATA; }

	template <class T>
	T cast () const
	{
		push ();
		struct Pop {
			lua_State* L;
			~Pop () { lua_pop (L, 1); }
		} pop { _L };
		return Stack<T>::get (_L, lua_gettop (_L));
	}

	/* Protected table read: t[key] (metamethods included). */
	template <class K>
	LuaRef operator[] (K const& key) const
	{
		push ();
		Stack<K>::push (_L, key);
		lua_pushcfunction (_L, &gettable);
		lua_insert (_L, -3);
		int rc = lua_pcall (_L, 2, 1, 0);
		if (rc != LUA_OK) {
			throw LuaException (_L, rc);
		}
		return fromStack (_L);
	}

	/* Raw table write. */
	template <class K, class V>
	void set (K const& key, V const& value)
	{
		push ();
		if (!lua_istable (_L, -1)) {
			lua_pop (_L, 1);
			throw LuaException ("not a table");
		}
		Stack<K>::push (_L, key);
		Stack<V>::push (_L, value);
		lua_rawset (_L, -3);
		lua_pop (_L, 1);
	}

	int length () const
	{
		push ();
		int n = (int) lua_rawlen (_L, -1);
		lua_pop (_L, 1);
		return n;
	}

	template <class... A>
	LuaRef operator() (A const&... args) const
	{
		push ();
		int dummy[] = { 0, (Stack<A>::push (_L, args), 0)... };
		(void) dummy;
		int rc = lua_pcall (_L, (int) sizeof...(A), 1, 0);
		if (rc != LUA_OK) {
			throw LuaException (_L, rc);
		}
		return fromStack (_L);
	}

	std::string tostring () const
	{
		push ();
		std::string s = luaL_tolstring (_L, -1, 0);
		lua_pop (_L, 2);
		return s;
	}

private:
	static int gettable (lua_State* L)
	{
		lua_gettable (L, 1);
		return 1;
	}

	lua_State* _L;
	int _ref;
};

template <>
struct Stack<LuaRef> {
	static void push (lua_State*, LuaRef const& r) { r.push (); }
	static LuaRef get (lua_State* L, int i) { return LuaRef::fromStack (L, i); }
};
template <>
struct Stack<LuaRef const&> : Stack<LuaRef> {
};

inline LuaRef
getGlobal (lua_State* L, char const* name)
{
	lua_getglobal (L, name);
	return LuaRef::fromStack (L);
}

inline void
setGlobal (lua_State* L, LuaRef const& v, char const* name)
{
	v.push ();
	lua_setglobal (L, name);
}

template <class T>
void
push (lua_State* L, T const& v)
{
	Stack<T>::push (L, v);
}

} // namespace luabridge
