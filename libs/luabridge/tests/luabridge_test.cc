/* The Lua binding layer: conversions, class tables, derivation with
 * pointer adjustment, shared owners, properties, errors at the boundary,
 * guarded objects and LuaRef calls. */

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "luabridge/luabridge.h"

namespace {

struct Other {
	virtual ~Other () {}
	int pad = 7;
};

struct Base {
	virtual ~Base () {}
	int value = 1;
	int get () const { return value; }
	void set (int v) { value = v; }
	std::string name () const { return "base"; }
	void fail (std::string const& why) { throw std::runtime_error (why); }
	static int twice (int x) { return 2 * x; }
};

/* Other first, so that a Derived* and its Base* differ. */
struct Derived : Other, Base {
	// Constructions less destructions, so a test can see when the last shared owner goes. One
	// count serves the whole process and carries over between tests.
	static int alive;
	Derived () { ++alive; }
	~Derived () override { --alive; }
	double scale (double f, int n) const { return f * n + value; }
};
int Derived::alive = 0;

int
base_plus (Base const* b, int n)
{
	return b->get () + n;
}

std::vector<int>
seq (int n)
{
	std::vector<int> v;
	for (int i = 1; i <= n; ++i) {
		v.push_back (i);
	}
	return v;
}

int
sum (std::vector<int> const& v)
{
	int s = 0;
	for (int x : v) {
		s += x;
	}
	return s;
}

// The parameter type is what matters: the binding converts before this body runs, so 255 passes,
// 2.7 arrives as 2, and 256 or -1 raises an error in the script.
unsigned char
narrow (unsigned char v)
{
	return v;
}
int
value_of (boost::shared_ptr<Base> b)
{
	return b->get ();
}

// A second owner, on the C++ side, of the object last made for a script. It must be reset before
// that Derived can die; each make_derived call replaces it and drops its hold on the previous
// object.
boost::shared_ptr<Derived> made;
boost::shared_ptr<Derived>
make_derived ()
{
	return made = boost::make_shared<Derived> ();
}
boost::shared_ptr<Base>
as_base (boost::shared_ptr<Derived> d)
{
	// The conversion moves the stored pointer to the Base part and shares the owner count, so the
	// Derived lives while either pointer does.
	return d;
}
/* made by scripts, owned by their values */
struct Made {
	static int alive;
	Made (int n, std::string const& s)
		: text (s + std::to_string (n))
	{
		// Throwing before the count goes up keeps alive balanced: the destructor does not run for
		// an object whose constructor did not finish.
		if (n < 0) {
			throw std::runtime_error ("negative");
		}
		++alive;
	}
	~Made () { --alive; }
	std::string text;
	std::string get () const { return text; }
};
int Made::alive = 0;

Base const*
const_base ()
{
	// A borrowed pointer, good only while made holds the object and null when it holds none, so a
	// script calls T.make first.
	return made.get ();
}

/* references: a result and arguments left changed */
bool
widen (int& lo, double& hi, std::string const& why)
{
	lo -= 1;
	hi *= 2;
	return !why.empty ();
}
void
clear_to (Base* b, int& was)
{
	was = b->get ();
	b->set (0);
}

/* a plain value class, copied in and out */
struct Span {
	int a = 0;
	int b = 0;
	int len () const { return b - a; }
};
Span
span_of (int a, int b)
{
	Span s;
	s.a = a;
	s.b = b;
	return s;
}
int
span_len (Span s)
{
	return s.len ();
}

/* an object holding a Span handed out as itself */
struct Holds {
	Span s;
};
Holds holds;
Holds*
the_holder ()
{
	return &holds;
}
int
holds_get (lua_State* L)
{
	Holds* h = luabridge::Stack<Holds*>::get (L, 1);
	// Pushes the address of the member, not a copy, so h.s.a = 5 in a script changes holds itself.
	// The pointer stays good because holds is a global that outlives the fixture's interpreter.
	luabridge::Stack<Span*>::push (L, &h->s);
	return 1;
}
int
holds_set (lua_State* L)
{
	luabridge::Stack<Holds*>::get (L, 1)->s = luabridge::Stack<Span>::get (L, 2);
	return 0;
}

/* An interpreter whose print collects its lines; chunks are named "=lua". */
class LuaBindingTest : public ::testing::Test
{
protected:
	void SetUp () override
	{
		L = luaL_newstate ();
		luaL_openlibs (L);
		// The closure carries the address of printed, so the vector must outlive L. This has to
		// follow luaL_openlibs, which sets the standard print.
		lua_pushlightuserdata (L, &printed);
		lua_pushcclosure (L, &collect_print, 1);
		lua_setglobal (L, "print");
		// Base is registered before Derived, which names it as parent. Both are guarded, so
		// invalidate_guarded reaches their objects; Made, Span and Holds are not. The property
		// value goes through get and set, whereas raw touches the member itself.
		luabridge::getGlobalNamespace (L)
			.beginNamespace ("T")
			.beginSharedPtrClass<Base> ("Base")
			.addFunction ("get", &Base::get)
			.addFunction ("set", &Base::set)
			.addFunction ("name", &Base::name)
			.addFunction ("fail", &Base::fail)
			.addExtFunction ("plus", &base_plus)
			.addStaticFunction ("twice", &Base::twice)
			.addProperty ("value", &Base::get, &Base::set)
			.addData ("raw", &Base::value)
			.addConst ("ANSWER", 42)
			.setGuarded ()
			.endClass ()
			.deriveSharedPtrClass<Derived, Base> ("Derived")
			.addFunction ("scale", &Derived::scale)
			.setGuarded ()
			.endClass ()
			.beginClass<Made> ("Made")
			.addConstructor<void (*) (int, std::string const&)> ()
			.addFunction ("get", &Made::get)
			.endClass ()
			.addFunction ("make", &make_derived)
			.addFunction ("as_base", &as_base)
			.addFunction ("const_base", &const_base)
			.addFunction ("seq", &seq)
			.addFunction ("sum", &sum)
			.addFunction ("narrow", &narrow)
			.addFunction ("value_of", &value_of)
			.addFunction ("widen", &widen)
			.addFunction ("clear_to", &clear_to)
			.beginClass<Span> ("Span")
			.addFunction ("len", &Span::len)
			.addData ("a", &Span::a)
			.endClass ()
			.beginClass<Holds> ("Holds")
			.addLuaProperty ("s", &holds_get, &holds_set)
			.endClass ()
			.addFunction ("span_of", &span_of)
			.addFunction ("span_len", &span_len)
			.addFunction ("the_holder", &the_holder)
			.endNamespace ()
			.endNamespace ();
		lua_settop (L, 0);
	}

	void TearDown () override
	{
		// Owners held by guarded values are released while the interpreter still exists, then
		// closing it finalizes the rest; made is reset too, so that it carries no Derived into the
		// next test.
		luabridge::invalidate_guarded (L);
		lua_close (L);
		made.reset ();
	}

	static int collect_print (lua_State* L)
	{
		auto* out = static_cast<std::vector<std::string>*> (lua_touserdata (L, lua_upvalueindex (1)));
		std::string line;
		for (int i = 1; i <= lua_gettop (L); ++i) {
			// luaL_tolstring pushes its text, which is copied before the pop. The pop also keeps
			// lua_gettop, the loop's bound, at the argument count; without it the loop would never
			// reach its end.
			line += (i > 1 ? "\t" : "") + std::string (luaL_tolstring (L, i, 0));
			lua_pop (L, 1);
		}
		out->push_back (line);
		return 0;
	}

	/* Runs a chunk; its printed lines, or the error, joined. */
	std::string run (std::string const& chunk)
	{
		printed.clear ();
		int rc = luaL_loadbuffer (L, chunk.data (), chunk.size (), "=lua");
		if (rc == LUA_OK) {
			rc = lua_pcall (L, 0, 0, 0);
		}
		if (rc != LUA_OK) {
			// The message joins whatever was printed before the failure: a chunk that prints 1 and
			// then fails gives ERR:1| followed by the message.
			printed.push_back (lua_tostring (L, -1));
			lua_pop (L, 1);
		}
		std::string out;
		for (auto const& p : printed) {
			out += (out.empty () ? "" : "|") + p;
		}
		return (rc == LUA_OK ? "" : "ERR:") + out;
	}

	void collect_garbage () { lua_gc (L, LUA_GCCOLLECT, 0); }

	lua_State* L = nullptr;
	std::vector<std::string> printed;
};

TEST_F (LuaBindingTest, CallsConvertArgumentsAndResults)
{
	// Number formatting is part of the check: scale gives 0.5 * 4 + 1 as a double and prints 3.0,
	// while an int prints without a fraction. Equality goes by object, so two make calls differ
	// but a Derived equals its own Base view.
	struct Case {
		char const* chunk;
		char const* want;
	} const cases[] = {
		{ "d = T.make () print (d:get (), d:name ())", "1\tbase" },
		{ "d = T.make () d:set (5) print (d:get (), d.value, d.raw)", "5\t5\t5" },
		{ "d = T.make () d.value = 9 print (d:get ())", "9" },
		{ "d = T.make () d.raw = 3 print (d:plus (4))", "7" },
		{ "d = T.make () print (d:scale (0.5, 4))", "3.0" },
		{ "print (T.Base.twice (21), T.Base.ANSWER)", "42\t42" },
		{ "print (math.type (T.Base.twice (2)))", "integer" },
		{ "print (T.sum (T.seq (4)), #T.seq (3))", "10\t3" },
		{ "print (T.make () == T.as_base (T.make ()))", "false" },
		{ "d = T.make () print (T.as_base (d) == d)", "true" },
		{ "print (T.narrow (255), T.narrow (2.7), T.value_of (T.make ()))", "255\t2\t1" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (run (c.chunk), c.want) << c.chunk;
	}
}

TEST_F (LuaBindingTest, ReferencesComeBackInATableAndValueClassesAsCopies)
{
	// widen turns 5 and 1.5 into 4 and 3.0 and puts its bool before the table, so two results come
	// back; clear_to returns the table alone. For the member, 2 to 6 has length 4, and moving a to
	// 5 leaves 1.
	struct Case {
		char const* chunk;
		char const* want;
	} const cases[] = {
		/* the result, then every argument as the call left it */
		{ "local ok, t = T.widen (5, 1.5, 'x') print (ok, #t, t[1], t[2], t[3])", "true\t3\t4\t3.0\tx" },
		{ "local t = T.clear_to (T.make (), 0) print (#t, t[2], t[1]:get ())", "2\t1\t0" },
		{ "print (select ('#', T.widen (1, 1, '')))", "2" },
		{ "print (select ('#', T.seq (2)))", "1" },
		/* a copy that Lua owns, and back in as a value */
		{ "local s = T.span_of (3, 10) print (s:len (), T.span_len (s))", "7\t7" },
		{ "local s = T.span_of (1, 2) s.a = 0 print (T.span_len (s))", "2" },
		/* a member object read as itself and written whole */
		{ "local h = T.the_holder () h.s = T.span_of (2, 6) print (h.s:len ()) h.s.a = 5 print (h.s:len ())",
		  "4|1" },
		{ "T.span_len (nil)", "ERR:bad argument #1 (Span expected, got nil)" },
	};
	for (auto const& c : cases) {
		EXPECT_EQ (run (c.chunk), c.want) << c.chunk;
	}
	EXPECT_EQ (holds.s.a, 5);
}

TEST_F (LuaBindingTest, DerivedObjectsReachBaseMembersThroughTheRightPointer)
{
	/* as_base hands back a Base pointer of a Derived whose Base part is
	 * not at its start: members called on either must see one object */
	EXPECT_EQ (run ("d = T.make () d:set (11) b = T.as_base (d) print (b:get (), b.scale)"), "11\tnil");
	// Reading through made, with no Lua involved, catches a set that wrote at the wrong offset.
	// The next chunk reuses the globals b and d left by the one above.
	EXPECT_EQ (made->value, 11);
	EXPECT_EQ (run ("b:set (12) print (d:get ())"), "12");
}

TEST_F (LuaBindingTest, ErrorsAtTheBoundaryBecomeLuaErrors)
{
	// A method's object counts as argument 1, so a bad value for set is reported as #2. Some wants
	// stop early, as for 2^40 or the const case, which prints 1 before it fails: only the start of
	// the outcome is compared.
	struct Case {
		char const* chunk;
		char const* want;
	} const cases[] = {
		{ "T.make ():fail ('disk full')", "ERR:C++ exception: disk full" },
		{ "T.make ():set ('x')", "ERR:bad argument #2 (number expected, got string)" },
		{ "T.Base.twice ()", "ERR:bad argument #1 (number expected, got no value)" },
		{ "T.make ().get (42)", "ERR:bad argument #1 (Base expected, got number)" },
		{ "T.sum (5)", "ERR:bad argument #1 (table expected, got number)" },
		/* numbers the argument's type cannot hold, and missing objects */
		{ "T.narrow (256)", "ERR:bad argument #1 (number out of range, got 256)" },
		{ "T.narrow (-1)", "ERR:bad argument #1 (non-negative number expected, got -1)" },
		{ "T.Base.twice (2^40)", "ERR:bad argument #1 (number out of range, got" },
		{ "T.Base.twice (0/0)", "ERR:bad argument #1 (number expected, got nan)" },
		{ "T.value_of (nil)", "ERR:bad argument #1 (Base expected, got nil)" },
		{ "T.value_of ()", "ERR:bad argument #1 (Base expected, got no value)" },
		{ "T.make ().nothing = 1", "ERR:lua:1: no writable member 'nothing'" },
		/* a const object has only the const members */
		{ "T.make () print (T.const_base ():get ()) T.const_base ():set (2)", "ERR:1" },
	};
	for (auto const& c : cases) {
		std::string got = run (c.chunk);
		EXPECT_EQ (got.substr (0, std::string (c.want).size ()), c.want) << c.chunk << " gave " << got;
	}
	/* the interpreter goes on after each */
	EXPECT_EQ (run ("print ('still here')"), "still here");
}

TEST_F (LuaBindingTest, LuaHoldsSharedOwnersUntilCollectedOrInvalidated)
{
	run ("d = T.make ()");
	// Leaves the Lua value as the sole owner, so the object has to survive this.
	made.reset ();
	EXPECT_EQ (Derived::alive, 1);
	run ("d = nil");
	collect_garbage ();
	EXPECT_EQ (Derived::alive, 0);

	run ("d = T.make () e = T.as_base (d)");
	made.reset ();
	luabridge::invalidate_guarded (L);
	EXPECT_EQ (Derived::alive, 0) << "invalidation releases the owners at once";
	// The values themselves stay: d is still not nil, but using e raises an error instead of
	// touching the freed object.
	EXPECT_EQ (run ("print (e:get ())").substr (0, 4), "ERR:");
	EXPECT_EQ (run ("print (d ~= nil)"), "true");
}

TEST_F (LuaBindingTest, ConstructedObjectsLiveAsLongAsTheirLuaValue)
{
	EXPECT_EQ (run ("m = T.Made (3, 'x') print (m:get ())"), "x3");
	EXPECT_EQ (Made::alive, 1);
	EXPECT_EQ (run ("m = nil"), "");
	collect_garbage ();
	EXPECT_EQ (Made::alive, 0) << "collected with its value";

	struct Row {
		const char* chunk;
		const char* error; /* part of the message */
	};
	// Positions are one higher than in the script, because calling the class passes the class
	// itself first: 'a' is #2 and the missing string #3.
	for (Row const& r : { Row { "T.Made ('a', 'x')", "bad argument #2" }, Row { "T.Made (1)", "bad argument #3" },
			      Row { "T.Made (-1, 'x')", "negative" } }) {
		std::string const out = run (r.chunk);
		EXPECT_EQ (out.substr (0, 4), "ERR:") << r.chunk;
		EXPECT_NE (out.find (r.error), std::string::npos) << r.chunk << ": " << out;
	}
	collect_garbage ();
	EXPECT_EQ (Made::alive, 0) << "a failed constructor leaves nothing";
}

TEST_F (LuaBindingTest, LuaRefCallsAreProtected)
{
	run ("function add (a, b) return a + b end function boom () error ('bang') end t = { x = 4 }");
	luabridge::LuaRef add = luabridge::getGlobal (L, "add");
	ASSERT_TRUE (add.isFunction ());
	EXPECT_EQ (add (2, 3).cast<int> (), 5);
	EXPECT_THROW (add (2, std::string ("y")), luabridge::LuaException);
	try {
		luabridge::getGlobal (L, "boom") ();
		FAIL () << "no exception";
	} catch (luabridge::LuaException const& e) {
		EXPECT_NE (std::string (e.what ()).find ("bang"), std::string::npos);
	}
	luabridge::LuaRef t = luabridge::getGlobal (L, "t");
	EXPECT_EQ (t["x"].cast<int> (), 4);
	EXPECT_TRUE (t["y"].isNil ());
	t.set ("y", 8);
	EXPECT_EQ (run ("print (t.y)"), "8");
	// Both add and t are still alive here, so a LuaRef must not occupy a stack slot.
	EXPECT_EQ (lua_gettop (L), 0) << "calls leave the stack as they found it";
}

TEST_F (LuaBindingTest, NamespacesKeepTheirEntriesAndHideMetatables)
{
	/* a second registration adds to the existing namespace and class */
	luabridge::getGlobalNamespace (L)
		.beginNamespace ("T")
		.beginSharedPtrClass<Base> ("Base")
		.addStaticFunction ("twice_again", &Base::twice)
		.endClass ()
		.endNamespace ()
		.endNamespace ();
	EXPECT_EQ (run ("print (T.Base.twice (1), T.Base.twice_again (2), type (T.make))"), "2\t4\tfunction");
	// getmetatable returns a __metatable field in place of the real table when there is one; false
	// here keeps scripts from getting at the class tables this way.
	EXPECT_EQ (run ("print (getmetatable (T), getmetatable (T.make ()))"), "false\tfalse");
}

} // namespace
