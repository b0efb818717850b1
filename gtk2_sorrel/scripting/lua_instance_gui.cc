/* The GUI's own classes, functions and constants for scripts: the
 * namespaces "SorrelUI" and "Editing". */
#include <list>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>
#include <lua5.3/lua.hpp>

#include "kiln/id.h"
#include "luabridge/luabridge.h"
#include "sorrel/location.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/processor.h"
#include "sorrel/route.h"
#include "sorrel/session.h"

#include "config/editing.h"
#include "config/script_run_bounds.h"
#include "config/sorrel_curl.h"
#include "config/ui_configuration.h"
#include "lanes/editor_commands.h"
#include "lanes/marker.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "lanes/time_axis_view.h"
#include "lanes/track_view_list.h"
#include "mixer/mixer_ui.h"
#include "processors/processor_box.h"
#include "scripting/lua_instance.h"
#include "scripting/lua_process.h"
#include "session_dialogs/add_route_dialog.h"

namespace {

using luabridge::ArgError;
using luabridge::Stack;
using luabridge::detail::Holder;
using luabridge::detail::protect;
using luabridge::detail::to_holder;

/* a copy, so a script's text outlives a renamed or deleted marker */
std::string
marker_name (SorrelMarker const* m)
{
	return m->name ();
}

// The flag is fixed to false here, so a script's http_get takes the URL as its one argument.
std::string
http_get_unlogged (std::string const& url)
{
	return SorrelCurl::http_get (url, false);
}

// Registered as SorrelUI.mixer_screenshot. With no mixer, or a mixer that has no session yet, the
// call does nothing and the script is not told.
void
mixer_screenshot (std::string const& path)
{
	Mixer_UI* m = Mixer_UI::instance ();
	if (m && m->session ()) {
		m->screenshot (path);
	}
}

// The selection is gathered in the list type the processor box fills, then copied to a vector,
// which the binding layer hands to the script. The copied shared pointers keep the processors
// alive for as long as the result holds them, even if they are removed from their route. Without a
// current box the result is empty.
std::vector<boost::shared_ptr<SORREL::Processor>>
processor_selection ()
{
	SORREL::ProcessorList l;
	if (ProcessorBox* b = ProcessorBox::current_processor_box ()) {
		b->get_selected_processors (l);
	}
	return std::vector<boost::shared_ptr<SORREL::Processor>> (l.begin (), l.end ());
}

// Takes one of the SorrelUI.InsertAt constants registered in bind_gui and turns it into the order
// number that goes with the current selection or list end.
uint32_t
lua_translate_order (RouteDialogs::InsertAt where)
{
	return RouteDialogs::translate_order (where);
}

// Gives scripts a pointer to the GUI's own configuration object, not a copy, so a set_ call or a
// property assignment made through it changes the live settings.
UIConfiguration*
ui_config ()
{
	return &UIConfiguration::instance ();
}

/* The object at 1 and whether Lua holds it as const. */
template <class T>
T const*
self_arg (lua_State* L, bool& is_const)
{
	// Asking for a const pointer accepts the object whether Lua holds it as const or not. The
	// pointer type then no longer tells which it was, so the constness is read separately from the
	// holder.
	T const* t = Stack<T const*>::get (L, 1);
	// A nil argument comes back as a null pointer. It has to be refused before the next step,
	// which dereferences the holder and needs a real object at 1.
	if (!t) {
		throw ArgError (1, luabridge::detail::ClassKey<T>::info.name + " expected, got nil");
	}
	is_const = to_holder (L, 1)->is_const;
	return t;
}

/* pushes what a member of a Lua object gives with the object's constness */
template <class T>
void
push_as (lua_State* L, T const* p, bool is_const)
{
	// The const_cast below is allowed because is_const was taken from the object the member
	// belongs to: a script that could change the owner may change the member. Pushing a const
	// owner's member as mutable would let a script get round the constness.
	if (is_const) {
		Stack<T const*>::push (L, p);
	} else {
		Stack<T*>::push (L, const_cast<T*> (p));
	}
}

/* The lists of object pointers a script builds or gets: arrays whose
 * metatable gives them the list's members, so the editor's operations
 * take them as they take any array. */
char const pointer_lists[] = R"lua(
local ns, is_marker, is_selectable, registry = ...
local function list_class (key, element_check)
  local m = {}
  m.__index = m
  function m:empty () return #self == 0 end
  function m:size () return #self end
  function m:reverse ()
    local n = #self
    for i = 1, n // 2 do self[i], self[n + 1 - i] = self[n + 1 - i], self[i] end
  end
  function m:front () return self[1] end
  function m:back () return self[#self] end
  function m:iter ()
    local i = 0
    return function () i = i + 1 return self[i] end
  end
  function m:table ()
    local t = {}
    for i = 1, #self do t[i] = self[i] end
    return t
  end
  if element_check then
    function m:unique ()
      local n, last = 0, nil
      local len = #self
      for i = 1, len do
        local v = self[i]
        if i == 1 or v ~= last then n = n + 1 self[n] = v end
        last = v
      end
      for i = n + 1, len do self[i] = nil end
    end
    function m:push_back (o)
      element_check (o)
      self[#self + 1] = o
    end
  end
  registry[key] = m
  rawset (ns, key:match ("[^.]+$"), setmetatable ({}, { __call = function () return setmetatable ({}, m) end }))
end
list_class ("SorrelUI.SorrelMarkerList", is_marker)
list_class ("SorrelUI.SelectionList", is_selectable)
list_class ("SorrelUI.TrackViewStdList", nil)
)lua";

// Handed to the Lua chunk as the element check of SorrelMarkerList, whose push_back calls it
// before storing. It answers by raising an error or by returning nothing, so the Lua side looks at
// no result.
int
is_marker_body (lua_State* L)
{
	if (!Stack<SorrelMarker*>::get (L, 1)) {
		throw ArgError (1, "SorrelMarker expected, got nil");
	}
	return 0;
}

// The same check for SelectionList. It lets in whatever is registered as derived from Selectable,
// a RouteUI as well as a RegionView; set_selection is stricter and turns down what is not a
// RegionView.
int
is_selectable_body (lua_State* L)
{
	if (!Stack<Selectable*>::get (L, 1)) {
		throw ArgError (1, "Selectable expected, got nil");
	}
	return 0;
}

// Runs the chunk above, which builds one metatable for each list class. It is stored twice: under
// the full key, such as "SorrelUI.SorrelMarkerList", in the registry, and through a callable table
// under the part after the last dot, "SorrelMarkerList", in the SorrelUI namespace. The length
// given to the loader is one less than the array's size, to leave out the terminating zero.
void
bind_pointer_lists (lua_State* L)
{
	/* the members are kept in the registry too, for the lists C++ hands out */
	if (luaL_loadbuffer (L, pointer_lists, sizeof (pointer_lists) - 1, "=pointer lists") != LUA_OK) {
		// The message is popped so the stack is as it was on entry. The namespace then has no list
		// constructors, and as_pointer_list leaves the lists it is given as plain arrays.
		lua_pop (L, 1);
		return;
	}
	// The four values pushed from here on are the chunk's arguments and must keep the order of its
	// first line: namespace, marker check, selectable check, registry. SorrelUI must already exist
	// as a global, or the chunk would receive nil to store its classes in.
	lua_getglobal (L, "SorrelUI");
	lua_pushcfunction (L, &protect<&is_marker_body>);
	lua_pushcfunction (L, &protect<&is_selectable_body>);
	lua_pushvalue (L, LUA_REGISTRYINDEX);
	// The call takes the chunk and its four arguments off the stack and asks for no results, so
	// after a failure there is just the error message left to pop.
	if (ScriptRunBounds::pcall (L, 4, 0) != LUA_OK) {
		lua_pop (L, 1);
	}
}

/* a list C++ made, as the pointer list class of that name */
void
as_pointer_list (lua_State* L, char const* key)
{
	// Expects the list on top of the stack. The lookup pushes the metatable above it, which is why
	// the list is at -2; setting the metatable pops it again, and the other branch pops whatever
	// was found instead. Either way the list ends up on top, with or without the extra members.
	if (lua_getfield (L, LUA_REGISTRYINDEX, key) == LUA_TTABLE) {
		lua_setmetatable (L, -2);
	} else {
		lua_pop (L, 1);
	}
}

/* the lanes as a plain list of lanes */
int
to_tav_list_body (lua_State* L)
{
	bool is_const;
	TrackViewList const* l = self_arg<TrackViewList> (L, is_const);
	// The lanes are copied into a new Lua array, so later changes to the lane list do not show in
	// it. The class set on the next line has no push_back or unique, because the chunk defines
	// those two just for lists with an element check.
	Stack<std::list<TimeAxisView*>>::push (L, *l);
	as_pointer_list (L, "SorrelUI.TrackViewStdList");
	return 1;
}

/* a lane's other bases, as const as the lane */
template <class To>
int
rtav_cast_body (lua_State* L)
{
	// Lua knows RouteTimeAxisView as derived from RouteUI alone, so a script cannot pass one where
	// a StripableTimeAxisView or TimeAxisView is wanted. The assignment to To const* lets the
	// compiler do the upcast, including the pointer adjustment that several base classes need;
	// reinterpreting the address instead would give a wrong pointer.
	bool is_const;
	To const* t = self_arg<RouteTimeAxisView> (L, is_const);
	push_as (L, t, is_const);
	return 1;
}

/* Selection's lists are handed out as themselves, so a script reads the
 * selection as it is now; assigning one selects through the selection's
 * own operations, which keep the engine's track selection and the
 * editor's displays in step. */
template <class V, V Selection::*m>
int
selection_get_body (lua_State* L)
{
	bool is_const;
	Selection const* s = self_arg<Selection> (L, is_const);
	// The pointer leads into the Selection itself and owns nothing, so it is good for as long as
	// that Selection exists. A const Selection gives a const list, on which a script cannot call
	// the changing members.
	push_as<V> (L, &(s->*m), is_const);
	return 1;
}

// The setters' counterpart of self_arg: it asks for a non-const Selection because they are about
// to change it, and refuses nil.
Selection*
mutable_selection (lua_State* L)
{
	Selection* s = Stack<Selection*>::get (L, 1);
	if (!s) {
		throw ArgError (1, "Selection expected, got nil");
	}
	return s;
}

int
set_tracks_body (lua_State* L)
{
	Selection* s = mutable_selection (L);
	// The value is copied before the selection is touched. It may be this very selection's own
	// list, as in "sel.tracks = sel.tracks", and would otherwise change while it is being read.
	// The other setters take a copy first for the same reason.
	TrackViewList const t = Stack<TrackViewList>::get (L, 2);
	if (t.empty ()) {
		s->clear_tracks ();
	} else {
		s->set (t);
	}
	return 0;
}

int
set_regions_body (lua_State* L)
{
	Selection* s = mutable_selection (L);
	// As with the tracks, a copy is taken first; an empty one goes to clear_regions and one with
	// regions replaces the selection through set.
	RegionSelection const r = Stack<RegionSelection>::get (L, 2);
	if (r.empty ()) {
		s->clear_regions ();
	} else {
		s->set (r);
	}
	return 0;
}

// Replaces the time selection range by range. The first range goes through set, which drops what
// was selected, and the rest are added to it: for 0 to 100 and 300 to 400 that is set (0, 100),
// then add (300, 400). Just the start and end are passed on, not the ids of the source ranges.
int
set_time_body (lua_State* L)
{
	Selection* s = mutable_selection (L);
	TimeSelection const t = Stack<TimeSelection>::get (L, 2);
	// This case has to return early: the code after it reads the first range and steps past it,
	// which is undefined on an empty list.
	if (t.empty ()) {
		s->clear_time ();
		return 0;
	}
	s->set (t.front ().start, t.front ().end);
	for (auto r = std::next (t.begin ()); r != t.end (); ++r) {
		s->add (r->start, r->end);
	}
	return 0;
}

int
set_markers_body (lua_State* L)
{
	Selection* s = mutable_selection (L);
	/* another selection's markers, or a list the script built */
	MarkerSelection m;
	// Bound C++ objects are userdata in Lua, so a table here is a SorrelMarkerList or a plain
	// array of markers. The two need different conversions, and both end in m, a list of its own.
	if (lua_istable (L, 2)) {
		std::list<SorrelMarker*> const l = Stack<std::list<SorrelMarker*>>::get (L, 2);
		m.assign (l.begin (), l.end ());
	} else {
		m = Stack<MarkerSelection>::get (L, 2);
	}
	// Clearing comes after m is filled, since the value assigned may be the marker list being
	// cleared. The markers are then added as one list, and an empty assignment stops at the clear.
	s->clear_markers ();
	if (!m.empty ()) {
		s->add (std::list<SorrelMarker*> (m.begin (), m.end ()));
	}
	return 0;
}

/* the members of a list of marker pointers */
bool
ml_empty (MarkerSelection const* l)
{
	return l->empty ();
}
// The size is narrowed to 32 bits, the integer type the binding is declared with.
uint32_t
ml_size (MarkerSelection const* l)
{
	return (uint32_t) l->size ();
}
// Reading the front of an empty std::list is undefined, so an empty list gives a null pointer,
// which reaches the script as nil. That matches front on the Lua-built lists, where the first
// element of an empty array is nil too.
SorrelMarker*
ml_front (MarkerSelection const* l)
{
	return l->empty () ? 0 : l->front ();
}
// Guarded like ml_front: null for an empty list.
SorrelMarker*
ml_back (MarkerSelection const* l)
{
	return l->empty () ? 0 : l->back ();
}
// Returns the base list by value, which the binding layer turns into a Lua array. The script can
// then sort or change it without touching the selection.
std::list<SorrelMarker*>
ml_table (MarkerSelection const* l)
{
	return *l;
}
// This and the next two members edit the list object in place. They do not pass through the clear
// and add that an assignment to "markers" uses.
void
ml_reverse (MarkerSelection* l)
{
	l->reverse ();
}
// Removes a marker just when it equals the one right before it, as std::list does: a, a, b, a
// becomes a, b, a. The Lua-built lists follow the same rule in their unique.
void
ml_unique (MarkerSelection* l)
{
	l->unique ();
}
void
ml_push_back (MarkerSelection* l, SorrelMarker* m)
{
	l->push_back (m);
}

// The step function of the iterators. Upvalue 1 is the array and upvalue 2 the index last
// returned, starting at 0. A call raises the index, stores it back and returns that element; with
// three elements the calls give entries 1, 2 and 3, and the fourth reads past the end and gives
// nil, which ends the script's for loop.
int
ml_iter_next (lua_State* L)
{
	lua_Integer const i = lua_tointeger (L, lua_upvalueindex (2)) + 1;
	lua_pushinteger (L, i);
	// The replace pops the new index into the upvalue, so the element pushed next is the sole
	// value above the arguments and is what gets returned.
	lua_replace (L, lua_upvalueindex (2));
	lua_rawgeti (L, lua_upvalueindex (1), i);
	return 1;
}

/* for m in list:iter () do ... end, over the markers as they were */
int
ml_iter_body (lua_State* L)
{
	bool is_const;
	MarkerSelection const* l = self_arg<MarkerSelection> (L, is_const);
	// The loop runs over a copy, so a script may change the marker selection in the loop body
	// without upsetting the iteration. The array must be pushed before the index, as ml_iter_next
	// finds them by upvalue number.
	Stack<std::list<SorrelMarker*>>::push (L, *l);
	lua_pushinteger (L, 0);
	lua_pushcclosure (L, &ml_iter_next, 2);
	return 1;
}

/* The time selection is a list of ranges; a script reads each as a
 * record of its start, end and id, as it was when asked. */
void
push_range (lua_State* L, SORREL::AudioRange const& r)
{
	// Leaves one new table on top of the stack. Each setfield pops the value just pushed, so the
	// table is back on top after it. The record has no link to the range: changing its fields
	// leaves the selection alone.
	lua_createtable (L, 0, 3);
	lua_pushinteger (L, (lua_Integer) r.start);
	lua_setfield (L, -2, "start");
	lua_pushinteger (L, (lua_Integer) r.end);
	lua_setfield (L, -2, "end");
	lua_pushinteger (L, (lua_Integer) r.id);
	lua_setfield (L, -2, "id");
}

bool
ts_empty (TimeSelection const* t)
{
	return t->empty ();
}
uint32_t
ts_size (TimeSelection const* t)
{
	return (uint32_t) t->size ();
}
// Turns round the order of the ranges in the list itself; their start and end stay as they are.
void
ts_reverse (TimeSelection* t)
{
	t->reverse ();
}

int
ts_table_body (lua_State* L)
{
	bool is_const;
	TimeSelection const* t = self_arg<TimeSelection> (L, is_const);
	// Builds an array with one record per range, in list order. The size is a hint that lets Lua
	// allocate the array in one go.
	lua_createtable (L, (int) t->size (), 0);
	lua_Integer i = 0;
	for (SORREL::AudioRange const& r : *t) {
		push_range (L, r);
		// The record is on top and the array below it at -2. The index is raised before use
		// because Lua arrays start at 1.
		lua_rawseti (L, -2, ++i);
	}
	return 1;
}

/* the first (front) or last range, nil for none */
template <bool front>
int
ts_end_body (lua_State* L)
{
	bool is_const;
	TimeSelection const* t = self_arg<TimeSelection> (L, is_const);
	// Both ends are undefined on an empty list, so that case is answered with nil before either is
	// read.
	if (t->empty ()) {
		lua_pushnil (L);
	} else {
		push_range (L, front ? t->front () : t->back ());
	}
	return 1;
}

/* for r in time:iter () do ... end */
int
ts_iter_body (lua_State* L)
{
	// ts_table_body is called as a plain function: it leaves the array of records on top, and its
	// result count is not needed. The array and a starting index of 0 become the upvalues of the
	// same step function the markers use, so this loop too runs over the ranges as they were at
	// the call.
	ts_table_body (L);
	lua_pushinteger (L, 0);
	lua_pushcclosure (L, &ml_iter_next, 2);
	return 1;
}

/* The editor operations of other signatures than the binding layer
 * takes by itself. */

/* Lua knows the editor by one class: the members of the lower interface
 * are called on it as on their own */
template <class R, class C, class... A>
auto
on_editor (R (C::*f) (A...)) -> R (EditorCommands::*) (A...)
{
	// A pointer to a member of a base class converts implicitly to one of a derived class. Without
	// this the pointer would keep PublicEditor as its class, even when written as a member of
	// EditorCommands, and would not fit the class being registered. It compiles just for bases of
	// EditorCommands.
	return f;
}

// The const members need an overload of their own, since const is part of a member function's type
// and the one above would not match them.
template <class R, class C, class... A>
auto
on_editor (R (C::*f) (A...) const) -> R (EditorCommands::*) (A...) const
{
	return f;
}

// The editor takes its routes by shared pointer, while a script passes a list. The list is copied
// into a new shared one, so the editor does not depend on the script's value.
TrackViewList
axis_views_from_routes (EditorCommands const* e, SORREL::RouteList const& routes)
{
	return e->axis_views_from_routes (boost::make_shared<SORREL::RouteList> (routes));
}

/* the selection takes region views here; anything else would stop the
 * program, so it is refused before the editor sees it */
void
set_selection (EditorCommands* e, std::list<Selectable*> items, Selection::Operation op)
{
	// The count names the offending element as a script would index it, starting at 1. The whole
	// list is checked before the editor is called, so one wrong element leaves the selection
	// unchanged. A null element fails the cast and is refused as well.
	int n = 0;
	for (Selectable* i : items) {
		++n;
		if (!dynamic_cast<RegionView*> (i)) {
			throw ArgError (2, "element " + std::to_string (n) + " is not a RegionView");
		}
	}
	e->set_selection (items, op);
}

// First step of do_import and do_embed: a nil editor raises an argument error here instead of
// being called through a null pointer.
EditorCommands*
editor_arg (lua_State* L)
{
	EditorCommands* e = Stack<EditorCommands*>::get (L, 1);
	if (!e) {
		throw ArgError (1, "Editor expected, got nil");
	}
	return e;
}

/* an instrument for new MIDI tracks, or none (nil) */
boost::shared_ptr<SORREL::PluginInfo>
instrument_arg (lua_State* L, int i)
{
	// A missing argument and an explicit nil both give an empty pointer, so a script that needs no
	// instrument can leave it off.
	return lua_isnoneornil (L, i) ? boost::shared_ptr<SORREL::PluginInfo> ()
				      : Stack<boost::shared_ptr<SORREL::PluginInfo>>::get (L, i);
}

/* the table of arguments of do_import and do_embed: what the script
 * passed, with the position the import moved on to */
void
push_import_arguments (lua_State* L, int first, int n, int pos_index, SORREL::samplepos_t pos)
{
	// The table is numbered from 1 while the arguments start at stack index "first", so argument
	// first + k goes to entry k + 1. In do_import the position is argument 8 and first is 2, which
	// puts it in entry 7; in do_embed it is argument 5 and lands in entry 4.
	lua_createtable (L, n, 0);
	for (int k = 0; k < n; ++k) {
		// The position is taken from the C++ variable, because the value still on the stack is the
		// one from before the import.
		if (first + k == pos_index) {
			lua_pushinteger (L, pos);
		} else {
			lua_pushvalue (L, first + k);
		}
		lua_rawseti (L, -2, k + 1);
	}
}

// Written by hand because the editor changes the position through its parameter, which a script
// can see only as a returned value. Arguments 2 to 9 are converted in order before the editor is
// called, so an argument of the wrong type raises its error with nothing imported.
int
do_import_body (lua_State* L)
{
	EditorCommands* e = editor_arg (L);
	std::vector<std::string> const paths = Stack<std::vector<std::string>>::get (L, 2);
	Editing::ImportDisposition const disp = Stack<Editing::ImportDisposition>::get (L, 3);
	Editing::ImportMode const mode = Stack<Editing::ImportMode>::get (L, 4);
	SORREL::SrcQuality const q = Stack<SORREL::SrcQuality>::get (L, 5);
	SORREL::MidiTrackNameSource const names = Stack<SORREL::MidiTrackNameSource>::get (L, 6);
	SORREL::MidiTempoMapDisposition const tempo = Stack<SORREL::MidiTempoMapDisposition>::get (L, 7);
	// Not const like its neighbours: do_import gets this variable and may move it on, and its
	// value afterwards goes into the returned table.
	SORREL::samplepos_t pos = Stack<SORREL::samplepos_t>::get (L, 8);
	boost::shared_ptr<SORREL::PluginInfo> const instrument = instrument_arg (L, 9);
	e->do_import (paths, disp, mode, q, names, tempo, pos, instrument);
	push_import_arguments (L, 2, 8, 8, pos);
	return 1;
}

// The same scheme as do_import_body without quality, track names and tempo map, so the position is
// argument 5 and the instrument argument 6. Both numbers must agree with those given to
// push_import_arguments.
int
do_embed_body (lua_State* L)
{
	EditorCommands* e = editor_arg (L);
	std::vector<std::string> const paths = Stack<std::vector<std::string>>::get (L, 2);
	Editing::ImportDisposition const disp = Stack<Editing::ImportDisposition>::get (L, 3);
	Editing::ImportMode const mode = Stack<Editing::ImportMode>::get (L, 4);
	SORREL::samplepos_t pos = Stack<SORREL::samplepos_t>::get (L, 5);
	boost::shared_ptr<SORREL::PluginInfo> const instrument = instrument_arg (L, 6);
	e->do_embed (paths, disp, mode, pos, instrument);
	push_import_arguments (L, 2, 5, 5, pos);
	return 1;
}

// Adds the configuration class by expanding the list of variables in the middle of the call chain.
// A variable called x yields get_x, set_x and a property x; the macro's type, name and default are
// not used. The macros are undefined first because other headers may have left their own meaning,
// and again afterwards. As the expansion continues one expression, the included list must hold
// nothing that ends it, such as a semicolon.
void
bind_ui_configuration (lua_State* L)
{
	luabridge::getGlobalNamespace (L)
		.beginNamespace ("SorrelUI")
		.beginClass<UIConfiguration> ("UIConfiguration")
#undef UI_CONFIG_VARIABLE
#undef UI_CONFIG_VARIABLE_NO_GETTER
#define UI_CONFIG_VARIABLE(Type, var, name, value)                                                                     \
	.addFunction ("get_" #var, &UIConfiguration::get_##var)                                                        \
		.addFunction ("set_" #var, &UIConfiguration::set_##var)                                                \
		.addProperty (#var, &UIConfiguration::get_##var, &UIConfiguration::set_##var)
#define UI_CONFIG_VARIABLE_NO_GETTER UI_CONFIG_VARIABLE
#include "config/ui_config_vars.h"
#undef UI_CONFIG_VARIABLE
#undef UI_CONFIG_VARIABLE_NO_GETTER
		.endClass ()
		.addFunction ("config", &ui_config)
		.endNamespace ()
		.endNamespace ();
}

} // namespace

// Expects a stack that holds nothing the caller still needs, because it is emptied several times
// on the way and left empty at the end.
void
LuaInstance::bind_gui (lua_State* L)
{
	// The order within the chain matters: a base class has to be registered before the classes
	// derived from it, as with AxisView before TimeAxisView and TrackViewList before
	// TrackSelection. Members that are not methods of the C++ class are free functions taking the
	// object first. Those working on the Lua stack directly are wrapped in protect, since they
	// report bad arguments by throwing. The numbers returned by "_type" are to be compared with
	// the MarkerType constants further down.
	luabridge::getGlobalNamespace (L)
		.beginNamespace ("SorrelUI")
		.addFunction ("http_get", &http_get_unlogged)
		.addFunction ("mixer_screenshot", &mixer_screenshot)
		.addFunction ("processor_selection", &processor_selection)

		.beginClass<SorrelMarker> ("SorrelMarker")
		.addExtFunction ("name", &marker_name)
		.addFunction ("position", &SorrelMarker::position)
		.addFunction ("_type", &SorrelMarker::type)
		.endClass ()
		.beginClass<AxisView> ("AxisView")
		.endClass ()
		.deriveClass<TimeAxisView, AxisView> ("TimeAxisView")
		.addFunction ("order", &TimeAxisView::order)
		.addFunction ("y_position", &TimeAxisView::y_position)
		.addFunction ("effective_height", &TimeAxisView::effective_height)
		.addFunction ("current_height", &TimeAxisView::current_height)
		.addFunction ("set_height", &TimeAxisView::set_height)
		.endClass ()
		.deriveClass<StripableTimeAxisView, TimeAxisView> ("StripableTimeAxisView")
		.endClass ()
		.beginClass<Selectable> ("Selectable")
		.endClass ()
		.deriveClass<TimeAxisViewItem, Selectable> ("TimeAxisViewItem")
		.endClass ()
		.deriveClass<RegionView, TimeAxisViewItem> ("RegionView")
		.endClass ()
		.deriveClass<RouteUI, Selectable> ("RouteUI")
		.endClass ()
		.deriveClass<RouteTimeAxisView, RouteUI> ("RouteTimeAxisView")
		.addLuaCFunction ("to_stripabletimeaxisview", &protect<&rtav_cast_body<StripableTimeAxisView>>)
		.addLuaCFunction ("to_timeaxisview", &protect<&rtav_cast_body<TimeAxisView>>)
		.endClass ()

		.beginClass<RegionSelection> ("RegionSelection")
		.addFunction ("start", &RegionSelection::start)
		.addFunction ("end_sample", &RegionSelection::end_sample)
		.addFunction ("n_midi_regions", &RegionSelection::n_midi_regions)
		.addFunction ("regionlist", &RegionSelection::regionlist)
		.endClass ()
		.beginClass<TimeSelection> ("TimeSelection")
		.addExtFunction ("empty", &ts_empty)
		.addExtFunction ("size", &ts_size)
		.addExtFunction ("reverse", &ts_reverse)
		.addLuaCFunction ("front", &protect<&ts_end_body<true>>)
		.addLuaCFunction ("back", &protect<&ts_end_body<false>>)
		.addLuaCFunction ("iter", &protect<&ts_iter_body>)
		.addLuaCFunction ("table", &protect<&ts_table_body>)
		.addFunction ("start", &TimeSelection::start)
		.addFunction ("end_sample", &TimeSelection::end_sample)
		.addFunction ("length", &TimeSelection::length)
		.endClass ()
		.beginClass<MarkerSelection> ("MarkerSelection")
		.addExtFunction ("empty", &ml_empty)
		.addExtFunction ("size", &ml_size)
		.addExtFunction ("front", &ml_front)
		.addExtFunction ("back", &ml_back)
		.addExtFunction ("table", &ml_table)
		.addExtFunction ("reverse", &ml_reverse)
		.addExtFunction ("unique", &ml_unique)
		.addExtFunction ("push_back", &ml_push_back)
		.addLuaCFunction ("iter", &protect<&ml_iter_body>)
		.endClass ()
		.beginClass<TrackViewList> ("TrackViewList")
		.addLuaCFunction ("to_tav_list", &protect<&to_tav_list_body>)
		.addFunction ("contains", &TrackViewList::contains)
		.addFunction ("routelist", &TrackViewList::routelist)
		.endClass ()
		.deriveClass<TrackSelection, TrackViewList> ("TrackSelection")
		.endClass ()
		.beginClass<Selection> ("Selection")
		.addFunction ("clear", &Selection::clear)
		.addFunction ("clear_all", &Selection::clear_all)
		.addFunction ("empty", &Selection::empty)
		.addLuaProperty ("tracks", &protect<&selection_get_body<TrackSelection, &Selection::tracks>>,
				 &protect<&set_tracks_body>)
		.addLuaProperty ("regions", &protect<&selection_get_body<RegionSelection, &Selection::regions>>,
				 &protect<&set_regions_body>)
		.addLuaProperty ("time", &protect<&selection_get_body<TimeSelection, &Selection::time>>,
				 &protect<&set_time_body>)
		.addLuaProperty ("markers", &protect<&selection_get_body<MarkerSelection, &Selection::markers>>,
				 &protect<&set_markers_body>)
		.endClass ()

		.beginClass<EditorCommands> ("Editor")
		.addFunction ("grid_type", &EditorCommands::grid_type)
		.addFunction ("snap_mode", on_editor (&PublicEditor::snap_mode))
		.addFunction ("set_snap_mode", &EditorCommands::set_snap_mode)
		.addFunction ("undo", on_editor (&PublicEditor::undo))
		.addFunction ("redo", on_editor (&PublicEditor::redo))
		.addFunction ("set_mouse_mode", on_editor (&PublicEditor::set_mouse_mode))
		.addFunction ("current_mouse_mode", on_editor (&PublicEditor::current_mouse_mode))
		.addFunction ("consider_auditioning", &EditorCommands::consider_auditioning)
		.addFunction ("new_region_from_selection", &EditorCommands::new_region_from_selection)
		.addFunction ("separate_region_from_selection", &EditorCommands::separate_region_from_selection)
		.addFunction ("pixel_to_sample", on_editor (&PublicEditor::pixel_to_sample))
		.addFunction ("sample_to_pixel", on_editor (&PublicEditor::sample_to_pixel))
		.addFunction ("get_selection", on_editor (&PublicEditor::get_selection))
		.addFunction ("get_cut_buffer", on_editor (&PublicEditor::get_cut_buffer))
		.addFunction ("get_selection_extents", &EditorCommands::get_selection_extents)
		.addExtFunction ("set_selection", &set_selection)
		.addFunction ("play_selection", &EditorCommands::play_selection)
		.addFunction ("play_with_preroll", &EditorCommands::play_with_preroll)
		.addFunction ("maybe_locate_with_edit_preroll", &EditorCommands::maybe_locate_with_edit_preroll)
		.addFunction ("goto_nth_marker", &EditorCommands::goto_nth_marker)
		.addFunction ("add_location_from_playhead_cursor", &EditorCommands::add_location_from_playhead_cursor)
		.addFunction ("remove_location_at_playhead_cursor", &EditorCommands::remove_location_at_playhead_cursor)
		.addFunction ("update_grid", &EditorCommands::update_grid)
		.addFunction ("remove_tracks", on_editor (&PublicEditor::remove_tracks))
		.addFunction ("set_loop_range", &EditorCommands::set_loop_range)
		.addFunction ("set_punch_range", &EditorCommands::set_punch_range)
		.addFunction ("effective_mouse_mode", on_editor (&PublicEditor::effective_mouse_mode))
		.addLuaCFunction ("do_import", &protect<&do_import_body>)
		.addLuaCFunction ("do_embed", &protect<&do_embed_body>)
		.addFunction ("export_audio", &EditorCommands::export_audio)
		.addFunction ("stem_export", &EditorCommands::stem_export)
		.addFunction ("export_selection", &EditorCommands::export_selection)
		.addFunction ("export_range", &EditorCommands::export_range)
		.addFunction ("set_zoom_focus", &EditorCommands::set_zoom_focus)
		.addFunction ("get_zoom_focus", &EditorCommands::get_zoom_focus)
		.addFunction ("get_current_zoom", on_editor (&PublicEditor::get_current_zoom))
		.addFunction ("reset_zoom", on_editor (&PublicEditor::reset_zoom))
		.addFunction ("clear_playlist", on_editor (&PublicEditor::clear_playlist))
		.addFunction ("new_playlists", on_editor (&PublicEditor::new_playlists))
		.addFunction ("copy_playlists", on_editor (&PublicEditor::copy_playlists))
		.addFunction ("clear_playlists", on_editor (&PublicEditor::clear_playlists))
		.addFunction ("select_all_visible_lanes", on_editor (&PublicEditor::select_all_visible_lanes))
		.addFunction ("select_all_tracks", &EditorCommands::select_all_tracks)
		.addFunction ("deselect_all", &EditorCommands::deselect_all)
		.addFunction ("hide_track_in_display", on_editor (&PublicEditor::hide_track_in_display))
		.addFunction ("show_track_in_display", &EditorCommands::show_track_in_display)
		.addFunction ("set_visible_track_count", &EditorCommands::set_visible_track_count)
		.addFunction ("fit_selection", &EditorCommands::fit_selection)
		.addFunction ("regionview_from_region", &EditorCommands::regionview_from_region)
		.addFunction ("set_stationary_playhead", &EditorCommands::set_stationary_playhead)
		.addFunction ("stationary_playhead", &EditorCommands::stationary_playhead)
		.addFunction ("set_follow_playhead", on_editor (&PublicEditor::set_follow_playhead))
		.addFunction ("follow_playhead", on_editor (&PublicEditor::follow_playhead))
		.addFunction ("dragging_playhead", &EditorCommands::dragging_playhead)
		.addFunction ("leftmost_sample", on_editor (&PublicEditor::leftmost_sample))
		.addFunction ("current_page_samples", on_editor (&PublicEditor::current_page_samples))
		.addFunction ("visible_canvas_height", &EditorCommands::visible_canvas_height)
		.addFunction ("horolog_zoom_step", &EditorCommands::horolog_zoom_step)
		.addFunction ("override_visible_track_count", on_editor (&PublicEditor::override_visible_track_count))
		.addFunction ("scroll_tracks_down_line", &EditorCommands::scroll_tracks_down_line)
		.addFunction ("scroll_tracks_up_line", &EditorCommands::scroll_tracks_up_line)
		.addFunction ("scroll_down_one_track", &EditorCommands::scroll_down_one_track)
		.addFunction ("scroll_up_one_track", &EditorCommands::scroll_up_one_track)
		.addFunction ("reset_x_origin", on_editor (&PublicEditor::reset_x_origin))
		.addFunction ("get_y_origin", on_editor (&PublicEditor::get_y_origin))
		.addFunction ("reset_y_origin", on_editor (&PublicEditor::reset_y_origin))
		.addFunction ("remove_last_capture", &EditorCommands::remove_last_capture)
		.addFunction ("maximise_editing_space", &EditorCommands::maximise_editing_space)
		.addFunction ("restore_editing_space", &EditorCommands::restore_editing_space)
		.addFunction ("toggle_meter_updating", &EditorCommands::toggle_meter_updating)
		.addFunction ("get_nudge_distance", on_editor (&PublicEditor::get_nudge_distance))
		.addFunction ("get_paste_offset", on_editor (&PublicEditor::get_paste_offset))
		.addFunction ("get_grid_beat_divisions", &EditorCommands::get_grid_beat_divisions)
		.addFunction ("get_grid_type_as_beats", on_editor (&PublicEditor::get_grid_type_as_beats))
		.addFunction ("toggle_ruler_video", &EditorCommands::toggle_ruler_video)
		.addFunction ("toggle_pellum_proc", &EditorCommands::toggle_pellum_proc)
		.addFunction ("get_videotl_bar_height", &EditorCommands::get_videotl_bar_height)
		.addFunction ("set_video_timeline_height", &EditorCommands::set_video_timeline_height)
		.addFunction ("get_stripable_time_axis_by_id", on_editor (&PublicEditor::get_stripable_time_axis_by_id))
		.addFunction ("get_track_views", on_editor (&PublicEditor::get_track_views))
		.addFunction ("rtav_from_route", &EditorCommands::rtav_from_route)
		.addExtFunction ("axis_views_from_routes", &axis_views_from_routes)
		.addFunction ("center_screen", &EditorCommands::center_screen)
		.addFunction ("get_smart_mode", &EditorCommands::get_smart_mode)
		.addFunction ("get_pointer_position", &EditorCommands::get_pointer_position)
		.addFunction ("find_location_from_marker", on_editor (&PublicEditor::find_location_from_marker))
		.addFunction ("find_marker_from_location_id", on_editor (&PublicEditor::find_marker_from_location_id))
		.addFunction ("mouse_add_new_marker", &EditorCommands::mouse_add_new_marker)
		.addFunction ("access_action", &EditorCommands::access_action)
		.addFunction ("set_toggleaction", &EditorCommands::set_toggleaction)
		.endClass ()

		.addFunction ("translate_order", &lua_translate_order)
		.beginNamespace ("InsertAt")
		.addConst ("BeforeSelection", RouteDialogs::BeforeSelection)
		.addConst ("AfterSelection", RouteDialogs::AfterSelection)
		.addConst ("First", RouteDialogs::First)
		.addConst ("Last", RouteDialogs::Last)
		.endNamespace ()
		.beginNamespace ("MarkerType")
		.addConst ("Mark", SorrelMarker::Mark)
		.addConst ("Tempo", SorrelMarker::Tempo)
		.addConst ("Meter", SorrelMarker::Meter)
		.addConst ("SessionStart", SorrelMarker::SessionStart)
		.addConst ("SessionEnd", SorrelMarker::SessionEnd)
		.addConst ("RangeStart", SorrelMarker::RangeStart)
		.addConst ("RangeEnd", SorrelMarker::RangeEnd)
		.addConst ("LoopStart", SorrelMarker::LoopStart)
		.addConst ("LoopEnd", SorrelMarker::LoopEnd)
		.addConst ("PunchIn", SorrelMarker::PunchIn)
		.addConst ("PunchOut", SorrelMarker::PunchOut)
		.endNamespace ()
		.beginNamespace ("SelectionOp")
		.addConst ("Toggle", Selection::Toggle)
		.addConst ("Set", Selection::Set)
		.addConst ("Extend", Selection::Extend)
		.addConst ("Add", Selection::Add)
		.endNamespace ()
		.beginNamespace ("TrackHeightMode")
		.addConst ("OnlySelf", TimeAxisView::OnlySelf)
		.addConst ("TotalHeight", TimeAxisView::TotalHeight)
		.addConst ("HeightPerLane", TimeAxisView::HeightPerLane)
		.endNamespace ()
		.endNamespace ()
		.endNamespace ();
	// Whatever the registration left behind is dropped, so the next binder starts at index 1
	// again.
	lua_settop (L, 0);
	LuaProcess::bind_actionlist (L);
	bind_ui_configuration (L);
	lua_settop (L, 0);
	// Must follow the registration above: the chunk writes its three list classes into the
	// SorrelUI table, which it fetches as a global.
	bind_pointer_lists (L);
	// The constants registered next lie directly in their namespace, so a script writes
	// Editing.SnapOff but SorrelUI.InsertAt.First. Because the enumerations share one table, a
	// constant added here needs a name that none of the others uses.
	lua_settop (L, 0);

	/* every constant of the editing enumerations, side by side */
	luabridge::getGlobalNamespace (L)
		.beginNamespace ("Editing")
		.addConst ("GridTypeNone", Editing::GridTypeNone)
		.addConst ("GridTypeBar", Editing::GridTypeBar)
		.addConst ("GridTypeBeat", Editing::GridTypeBeat)
		.addConst ("GridTypeBeatDiv2", Editing::GridTypeBeatDiv2)
		.addConst ("GridTypeBeatDiv4", Editing::GridTypeBeatDiv4)
		.addConst ("GridTypeBeatDiv8", Editing::GridTypeBeatDiv8)
		.addConst ("GridTypeBeatDiv16", Editing::GridTypeBeatDiv16)
		.addConst ("GridTypeBeatDiv32", Editing::GridTypeBeatDiv32)
		.addConst ("GridTypeBeatDiv3", Editing::GridTypeBeatDiv3)
		.addConst ("GridTypeBeatDiv6", Editing::GridTypeBeatDiv6)
		.addConst ("GridTypeBeatDiv12", Editing::GridTypeBeatDiv12)
		.addConst ("GridTypeBeatDiv24", Editing::GridTypeBeatDiv24)
		.addConst ("GridTypeBeatDiv5", Editing::GridTypeBeatDiv5)
		.addConst ("GridTypeBeatDiv10", Editing::GridTypeBeatDiv10)
		.addConst ("GridTypeBeatDiv20", Editing::GridTypeBeatDiv20)
		.addConst ("GridTypeBeatDiv7", Editing::GridTypeBeatDiv7)
		.addConst ("GridTypeBeatDiv14", Editing::GridTypeBeatDiv14)
		.addConst ("GridTypeBeatDiv28", Editing::GridTypeBeatDiv28)
		.addConst ("GridTypeTimecode", Editing::GridTypeTimecode)
		.addConst ("GridTypeMinSec", Editing::GridTypeMinSec)
		.addConst ("GridTypeCDFrame", Editing::GridTypeCDFrame)
		.addConst ("SnapOff", Editing::SnapOff)
		.addConst ("SnapNormal", Editing::SnapNormal)
		.addConst ("SnapMagnetic", Editing::SnapMagnetic)
		.addConst ("MouseObject", Editing::MouseObject)
		.addConst ("MouseRange", Editing::MouseRange)
		.addConst ("MouseCut", Editing::MouseCut)
		.addConst ("MouseTimeFX", Editing::MouseTimeFX)
		.addConst ("MouseAudition", Editing::MouseAudition)
		.addConst ("MouseDraw", Editing::MouseDraw)
		.addConst ("MouseContent", Editing::MouseContent)
		.addConst ("ZoomFocusLeft", Editing::ZoomFocusLeft)
		.addConst ("ZoomFocusRight", Editing::ZoomFocusRight)
		.addConst ("ZoomFocusCenter", Editing::ZoomFocusCenter)
		.addConst ("ZoomFocusPlayhead", Editing::ZoomFocusPlayhead)
		.addConst ("ZoomFocusMouse", Editing::ZoomFocusMouse)
		.addConst ("ZoomFocusEdit", Editing::ZoomFocusEdit)
		.addConst ("FollowPlayhead", Editing::FollowPlayhead)
		.addConst ("ShowMeasures", Editing::ShowMeasures)
		.addConst ("ShowWaveforms", Editing::ShowWaveforms)
		.addConst ("ShowWaveformsRecording", Editing::ShowWaveformsRecording)
		.addConst ("ImportAsRegion", Editing::ImportAsRegion)
		.addConst ("ImportToTrack", Editing::ImportToTrack)
		.addConst ("ImportAsTrack", Editing::ImportAsTrack)
		.addConst ("ImportAsTapeTrack", Editing::ImportAsTapeTrack)
		.addConst ("ImportAtTimestamp", Editing::ImportAtTimestamp)
		.addConst ("ImportAtEditPoint", Editing::ImportAtEditPoint)
		.addConst ("ImportAtPlayhead", Editing::ImportAtPlayhead)
		.addConst ("ImportAtStart", Editing::ImportAtStart)
		.addConst ("ImportDistinctFiles", Editing::ImportDistinctFiles)
		.addConst ("ImportMergeFiles", Editing::ImportMergeFiles)
		.addConst ("ImportSerializeFiles", Editing::ImportSerializeFiles)
		.addConst ("ImportDistinctChannels", Editing::ImportDistinctChannels)
		.endNamespace ()
		.endNamespace ();
	// Leaves the stack empty for whatever the caller binds or runs next.
	lua_settop (L, 0);
}
