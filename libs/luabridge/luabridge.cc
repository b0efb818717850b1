/*
 * Runs the Lua side of bound objects: finding members, assigning properties, comparing, printing
 * and collecting. Each object is a Holder userdata whose metatable links to its base class through
 * "__parent", and the lookups climb that chain one class at a time. ClassInfo records form a
 * parallel C++ chain that adjusts the pointer at each step. Holders of guarded classes are also
 * listed per interpreter, so that invalidate_guarded can cut them off from their objects before
 * Lua collects them.
 */
#include "luabridge/luabridge.h"

namespace luabridge {

namespace detail {

Guarded&
Guarded::instance ()
{
	static Guarded g;
	return g;
}

void
Guarded::add (Holder* h)
{
	std::lock_guard<std::mutex> lm (lock);
	live[h->L].insert (h);
}

void
Guarded::remove (Holder* h)
{
	std::lock_guard<std::mutex> lm (lock);
	auto i = live.find (h->L);
	if (i != live.end ()) {
		i->second.erase (h);
		// Dropping the emptied set keeps the map from holding a key for an interpreter with no
		// guarded objects left.
		if (i->second.empty ()) {
			live.erase (i);
		}
	}
}

std::set<Holder*>
Guarded::take (lua_State* L)
{
	std::lock_guard<std::mutex> lm (lock);
	std::set<Holder*> s;
	auto i = live.find (L);
	if (i != live.end ()) {
		s.swap (i->second);
		live.erase (i);
	}
	return s;
}

// Leaves exactly one value on the stack: the requested table, or for an unregistered class the
// non-table the registry gave.
void
push_class_table (lua_State* L, ClassInfo const* cls, bool is_const)
{
	lua_rawgetp (L, LUA_REGISTRYINDEX, cls);
	if (lua_istable (L, -1)) {
		lua_getfield (L, -1, metatable_key (is_const));
		lua_remove (L, -2);
	}
}

Holder*
to_holder (lua_State* L, int idx)
{
	if (lua_type (L, idx) != LUA_TUSERDATA || !lua_getmetatable (L, idx)) {
		return nullptr;
	}
	lua_rawgetp (L, -1, &ClassKey<Holder>::info); // marker set on every bound metatable
	bool ours = lua_toboolean (L, -1);
	lua_pop (L, 2);
	return ours ? static_cast<Holder*> (lua_touserdata (L, idx)) : nullptr;
}

// The pointer must be adjusted at each step, since a base may sit at another address inside the
// object. For a Sub holder wanted as Obj, the first pass fails to match, to_parent converts the
// pointer, and the second pass returns it.
void*
cast_to (Holder const* h, ClassInfo const* want)
{
	void* p = h->ptr;
	for (ClassInfo const* c = h->cls; c; c = c->parent) {
		if (c == want) {
			return p;
		}
		if (!c->to_parent) {
			break;
		}
		p = c->to_parent (p);
	}
	return nullptr;
}

namespace {

/* With a metatable on top: pushes the accessor for the key at 2 from its
 * named table and says true, or leaves the stack as it was. */
bool
push_accessor (lua_State* L, char const* table)
{
	lua_getfield (L, -1, table);
	if (lua_istable (L, -1)) {
		lua_pushvalue (L, 2);
		lua_rawget (L, -2);
		if (lua_iscfunction (L, -1)) {
			return true;
		}
		lua_pop (L, 1);
	}
	lua_pop (L, 1);
	return false;
}

} // namespace

// The nearest class wins: its plain members, then its getters, are tried before the parent
// replaces it on the stack. An unknown key gives nil, not an error.
int
index_meta (lua_State* L)
{
	// 1: object, 2: key
	lua_getmetatable (L, 1);
	for (;;) {
		lua_pushvalue (L, 2);
		lua_rawget (L, -2);
		if (!lua_isnil (L, -1)) {
			return 1;
		}
		lua_pop (L, 1);
		if (push_accessor (L, "__propget")) {
			lua_pushvalue (L, 1);
			lua_call (L, 1, 1);
			return 1;
		}
		lua_getfield (L, -1, "__parent");
		if (!lua_istable (L, -1)) {
			lua_pushnil (L);
			return 1;
		}
		lua_remove (L, -2);
	}
}

// Setters are bound only into the class table's "__propset", so assigning to a const object climbs
// to the end and raises the error.
int
newindex_meta (lua_State* L)
{
	// 1: object, 2: key, 3: value
	lua_getmetatable (L, 1);
	for (;;) {
		if (push_accessor (L, "__propset")) {
			lua_pushvalue (L, 1);
			lua_pushvalue (L, 3);
			lua_call (L, 2, 0);
			return 0;
		}
		lua_getfield (L, -1, "__parent");
		if (!lua_istable (L, -1)) {
			break;
		}
		lua_remove (L, -2);
	}
	return luaL_error (L, "no writable member '%s'", lua_tostring (L, 2));
}

int
gc_meta (lua_State* L)
{
	Holder* h = to_holder (L, 1);
	if (h) {
		// Delisting comes before destruction, so that the list never keeps a destroyed Holder.
		if (h->cls->guarded) {
			Guarded::instance ().remove (h);
		}
		// Lua frees only the raw memory; the destructor must be called by hand to release keep.
		h->~Holder ();
	}
	return 0;
}

void*
root_pointer (Holder const* h, ClassInfo const** root)
{
	void* p = h->ptr;
	ClassInfo const* c = h->cls;
	while (c->parent && c->to_parent && p) {
		p = c->to_parent (p);
		c = c->parent;
	}
	*root = c;
	return p;
}

int
eq_meta (lua_State* L)
{
	Holder* a = to_holder (L, 1);
	Holder* b = to_holder (L, 2);
	bool same = false;
	if (a && b && a->ptr && b->ptr) {
		if (a->keep && b->keep) {
			// Neither owner ordering before the other means both share one control block, whatever
			// class each was pushed as.
			same = !a->keep.owner_before (b->keep) && !b->keep.owner_before (a->keep);
		} else {
			ClassInfo const* ra;
			ClassInfo const* rb;
			void* pa = root_pointer (a, &ra);
			void* pb = root_pointer (b, &rb);
			// Without two shared owners, identity is the address at the root: Sub and Obj holders
			// of one object both reduce to the same Obj pointer.
			same = ra == rb && pa == pb;
		}
	}
	lua_pushboolean (L, same);
	return 1;
}

int
tostring_meta (lua_State* L)
{
	Holder* h = to_holder (L, 1);
	if (h) {
		lua_pushfstring (L, "%s: %p", h->cls->name.c_str (), h->ptr);
	} else {
		lua_pushstring (L, "?");
	}
	return 1;
}

int
sameinstance (lua_State* L)
{
	return eq_meta (L);
}

// Lua calls this only for keys absent from the table itself, so functions and constants never get
// here. The getter takes no arguments.
int
ns_index (lua_State* L)
{
	// 1: table, 2: key
	lua_getmetatable (L, 1);
	if (push_accessor (L, "__propget")) {
		lua_call (L, 0, 1);
		return 1;
	}
	lua_pushnil (L);
	return 1;
}

int
ns_newindex (lua_State* L)
{
	lua_getmetatable (L, 1);
	if (push_accessor (L, "__propset")) {
		lua_pushvalue (L, 3);
		lua_call (L, 1, 0);
		return 0;
	}
	return luaL_error (L, "no writable variable '%s'", lua_tostring (L, 2));
}

int
readonly_error (lua_State* L)
{
	return luaL_error (L, "'%s' is read-only", lua_tostring (L, lua_upvalueindex (1)));
}

void
add_property_tables (lua_State* L)
{
	lua_newtable (L);
	lua_setfield (L, -2, "__propget");
	lua_newtable (L);
	lua_setfield (L, -2, "__propset");
	// Read once as each metatable is built; changing the setting later leaves existing ones as
	// they are.
	if (Security::hides_metatables ()) {
		lua_pushboolean (L, 0);
		lua_setfield (L, -2, "__metatable");
	}
}

} // namespace detail

bool&
Security::flag ()
{
	static bool f = true;
	return f;
}

void
Namespace::make_ns_metatable (lua_State* L)
{
	lua_newtable (L);
	lua_pushcfunction (L, &detail::ns_index);
	lua_setfield (L, -2, "__index");
	lua_pushcfunction (L, &detail::ns_newindex);
	lua_setfield (L, -2, "__newindex");
	detail::add_property_tables (L);
	lua_setmetatable (L, -2);
}

void
invalidate_guarded (lua_State* L)
{
	std::set<detail::Holder*> s = detail::Guarded::instance ().take (L);
	for (detail::Holder* h : s) {
		// Cleared before the owner is released, so a destructor that reaches back into Lua already
		// finds the object gone. The Holder itself stays until gc_meta, whose remove then finds
		// nothing to erase.
		h->ptr = nullptr;
		h->keep.reset ();
	}
}

} // namespace luabridge
