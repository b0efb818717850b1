/* What GUI scripts draw and talk to the user with: the namespaces "C"
 * and "Cairo", and "LuaDialog". */
#include <stdexcept>
#include <vector>

#include <lua5.3/lua.hpp>

#include "luabridge/luabridge.h"

#include "scripting/lua_cairo.h"
#include "scripting/lua_dialog.h"
#include "scripting/lua_instance.h"

namespace {

typedef std::vector<double> DoubleVector;

bool
dv_empty (DoubleVector const* v)
{
	return v->empty ();
}

lua_Integer
dv_size (DoubleVector const* v)
{
	return (lua_Integer) v->size ();
}

double
dv_at (DoubleVector const* v, lua_Integer i)
{
	if (i < 0 || (size_t) i >= v->size ()) {
		throw std::out_of_range ("index " + std::to_string (i) + " outside the vector");
	}
	return (*v)[i];
}

void
dv_push_back (DoubleVector* v, double d)
{
	v->push_back (d);
}

void
dv_clear (DoubleVector* v)
{
	v->clear ();
}

DoubleVector
dv_table (DoubleVector const* v)
{
	return *v;
}

/* every number of the table's list part */
void
dv_add (DoubleVector* v, std::vector<double> const& t)
{
	v->insert (v->end (), t.begin (), t.end ());
}

int
dv_iter_next (lua_State* L)
{
	DoubleVector const* v = static_cast<DoubleVector const*> (lua_touserdata (L, lua_upvalueindex (1)));
	lua_Integer const i = lua_tointeger (L, lua_upvalueindex (2));
	if (!v || (size_t) i >= v->size ()) {
		return 0;
	}
	lua_pushinteger (L, i + 1);
	lua_replace (L, lua_upvalueindex (2));
	lua_pushnumber (L, (*v)[i]);
	return 1;
}

/* for x in v:iter () do ... end; the vector is kept alive by the closure */
int
dv_iter (lua_State* L)
{
	DoubleVector* v = 0;
	try {
		v = luabridge::Stack<DoubleVector*>::get (L, 1);
	} catch (std::exception const& e) {
		return luaL_error (L, "%s", e.what ());
	}
	if (!v) {
		return luaL_argerror (L, 1, "DoubleVector expected");
	}
	lua_pushlightuserdata (L, v);
	lua_pushinteger (L, 0);
	lua_pushvalue (L, 1);
	lua_pushcclosure (L, &dv_iter_next, 3);
	return 1;
}

/* A view of a vector's numbers from some element on, indexed from 1 as
 * Lua arrays are. It holds its vector's Lua value, so that the numbers
 * stay while the view does. */
struct DoubleArray {
	DoubleArray (DoubleVector* v, size_t first, luabridge::LuaRef const& owner)
		: v (v)
		, first (first)
		, owner (owner)
	{
	}
	DoubleVector* v;
	size_t first;
	luabridge::LuaRef owner;

	size_t size () const { return first < v->size () ? v->size () - first : 0; }
};

/* the view at idx, or a Lua error; nothing of C++ is alive when it raises */
DoubleArray*
array_arg (lua_State* L, int idx)
{
	DoubleArray* a = 0;
	char const* err = 0;
	try {
		a = luabridge::Stack<DoubleArray*>::get (L, idx);
	} catch (std::exception const&) {
		err = "DoubleArray expected";
	}
	if (!a) {
		luaL_argerror (L, idx, err ? err : "DoubleArray expected");
	}
	return a;
}

void
push_array (lua_State* L, DoubleVector* v, size_t first, int owner)
{
	luabridge::Stack<boost::shared_ptr<DoubleArray>>::push (
		L,
		boost::shared_ptr<DoubleArray> (new DoubleArray (v, first, luabridge::LuaRef::fromStack (L, owner))));
}

int
dv_to_array (lua_State* L)
{
	DoubleVector* v = 0;
	try {
		v = luabridge::Stack<DoubleVector*>::get (L, 1);
	} catch (std::exception const&) {
	}
	if (!v) {
		return luaL_argerror (L, 1, "DoubleVector expected");
	}
	push_array (L, v, 0, 1);
	return 1;
}

int
da_index (lua_State* L)
{
	if (!lua_isinteger (L, 2)) {
		return luabridge::detail::index_meta (L);
	}
	DoubleArray* a = array_arg (L, 1);
	lua_Integer const k = lua_tointeger (L, 2);
	if (k < 1 || (size_t) k > a->size ()) {
		lua_pushnil (L);
	} else {
		lua_pushnumber (L, (*a->v)[a->first + k - 1]);
	}
	return 1;
}

int
da_newindex (lua_State* L)
{
	if (!lua_isinteger (L, 2)) {
		return luabridge::detail::newindex_meta (L);
	}
	DoubleArray* a = array_arg (L, 1);
	lua_Integer const k = lua_tointeger (L, 2);
	lua_Number const x = luaL_checknumber (L, 3);
	if (k < 1 || (size_t) k > a->size ()) {
		return luaL_error (L, "index %d outside the array", (int) k);
	}
	(*a->v)[a->first + k - 1] = x;
	return 0;
}

int
da_array (lua_State* L)
{
	array_arg (L, 1);
	lua_settop (L, 1);
	return 1;
}

int
da_get_table (lua_State* L)
{
	DoubleArray* a = array_arg (L, 1);
	lua_createtable (L, (int) a->size (), 0);
	for (size_t i = 0; i < a->size (); ++i) {
		lua_pushnumber (L, (*a->v)[a->first + i]);
		lua_rawseti (L, -2, (lua_Integer) i + 1);
	}
	return 1;
}

/* the table's numbers from the first element on; no more than fit */
int
da_set_table (lua_State* L)
{
	DoubleArray* a = array_arg (L, 1);
	luaL_checktype (L, 2, LUA_TTABLE);
	lua_Integer const n = (lua_Integer) lua_rawlen (L, 2);
	if ((size_t) n > a->size ()) {
		return luaL_error (L, "%d values do not fit into an array of %d", (int) n, (int) a->size ());
	}
	for (lua_Integer i = 1; i <= n; ++i) {
		lua_rawgeti (L, 2, i);
		(*a->v)[a->first + i - 1] = luaL_checknumber (L, -1);
		lua_pop (L, 1);
	}
	return 0;
}

int
da_offset (lua_State* L)
{
	DoubleArray* a = array_arg (L, 1);
	lua_Integer const k = luaL_checkinteger (L, 2);
	if (k < 0 || (size_t) k > a->size ()) {
		return luaL_error (L, "offset %d outside the array", (int) k);
	}
	DoubleVector* const v = a->v;
	size_t const first = a->first + k;
	a->owner.push ();
	push_array (L, v, first, lua_gettop (L));
	return 1;
}

void
set_dash (Cairo::Context* c, DoubleVector* dashes, double offset)
{
	c->set_dash (*dashes, offset);
}

} // namespace

void
LuaInstance::bind_cairo (lua_State* L)
{
	luabridge::getGlobalNamespace (L)
		.beginNamespace ("C")
		.beginClass<DoubleArray> ("DoubleArray")
		.addLuaCFunction ("array", &da_array)
		.addLuaCFunction ("get_table", &da_get_table)
		.addLuaCFunction ("set_table", &da_set_table)
		.addLuaCFunction ("offset", &da_offset)
		.endClass ()
		.beginClass<DoubleVector> ("DoubleVector")
		.addConstructor<void (*) ()> ()
		.addExtFunction ("empty", &dv_empty)
		.addExtFunction ("size", &dv_size)
		.addExtFunction ("at", &dv_at)
		.addLuaCFunction ("iter", &dv_iter)
		.addExtFunction ("table", &dv_table)
		.addExtFunction ("push_back", &dv_push_back)
		.addExtFunction ("clear", &dv_clear)
		.addExtFunction ("add", &dv_add)
		.addLuaCFunction ("to_array", &dv_to_array)
		.endClass ()
		.endNamespace ();
	/* elements by number, members by name */
	lua_rawgetp (L, LUA_REGISTRYINDEX, &luabridge::detail::ClassKey<DoubleArray>::info);
	for (char const* t : { "class", "const" }) {
		lua_getfield (L, -1, t);
		lua_pushcfunction (L, &da_index);
		lua_setfield (L, -2, "__index");
		lua_pushcfunction (L, &da_newindex);
		lua_setfield (L, -2, "__newindex");
		lua_pop (L, 1);
	}
	lua_pop (L, 1);

	luabridge::getGlobalNamespace (L)
		.beginNamespace ("Cairo")
		.beginClass<Cairo::Context> ("Context")
		.addFunction ("save", &Cairo::Context::save)
		.addFunction ("restore", &Cairo::Context::restore)
		.addFunction ("set_operator", &Cairo::Context::set_operator)
		.addFunction ("set_source_rgb", &Cairo::Context::set_source_rgb)
		.addFunction ("set_source_rgba", &Cairo::Context::set_source_rgba)
		.addFunction ("set_line_width", &Cairo::Context::set_line_width)
		.addFunction ("set_line_cap", &Cairo::Context::set_line_cap)
		.addFunction ("set_line_join", &Cairo::Context::set_line_join)
		.addExtFunction ("set_dash", &set_dash)
		.addFunction ("unset_dash", &Cairo::Context::unset_dash)
		.addFunction ("translate", &Cairo::Context::translate)
		.addFunction ("scale", &Cairo::Context::scale)
		.addFunction ("rotate", &Cairo::Context::rotate)
		.addFunction ("begin_new_path", &Cairo::Context::begin_new_path)
		.addFunction ("begin_new_sub_path", &Cairo::Context::begin_new_sub_path)
		.addFunction ("move_to", &Cairo::Context::move_to)
		.addFunction ("line_to", &Cairo::Context::line_to)
		.addFunction ("curve_to", &Cairo::Context::curve_to)
		.addFunction ("arc", &Cairo::Context::arc)
		.addFunction ("arc_negative", &Cairo::Context::arc_negative)
		.addFunction ("rel_move_to", &Cairo::Context::rel_move_to)
		.addFunction ("rel_line_to", &Cairo::Context::rel_line_to)
		.addFunction ("rel_curve_to", &Cairo::Context::rel_curve_to)
		.addFunction ("rectangle", static_cast<void (Cairo::Context::*) (double, double, double, double)> (
						   &Cairo::Context::rectangle))
		.addFunction ("close_path", &Cairo::Context::close_path)
		.addFunction ("paint", &Cairo::Context::paint)
		.addFunction ("paint_with_alpha", &Cairo::Context::paint_with_alpha)
		.addFunction ("stroke", &Cairo::Context::stroke)
		.addFunction ("stroke_preserve", &Cairo::Context::stroke_preserve)
		.addFunction ("fill", &Cairo::Context::fill)
		.addFunction ("fill_preserve", &Cairo::Context::fill_preserve)
		.addFunction ("reset_clip", &Cairo::Context::reset_clip)
		.addFunction ("clip", &Cairo::Context::clip)
		.addFunction ("clip_preserve", &Cairo::Context::clip_preserve)
		.addFunction ("set_font_size", &Cairo::Context::set_font_size)
		.addFunction ("show_text", &Cairo::Context::show_text)
		.endClass ()
		.beginNamespace ("LineCap")
		.addConst ("Butt", Cairo::LINE_CAP_BUTT)
		.addConst ("Round", Cairo::LINE_CAP_ROUND)
		.addConst ("Square", Cairo::LINE_CAP_SQUARE)
		.endNamespace ()
		.beginNamespace ("LineJoin")
		.addConst ("Miter", Cairo::LINE_JOIN_MITER)
		.addConst ("Round", Cairo::LINE_JOIN_ROUND)
		.addConst ("Bevel", Cairo::LINE_JOIN_BEVEL)
		.endNamespace ()
		.beginNamespace ("Operator")
		.addConst ("Clear", Cairo::OPERATOR_CLEAR)
		.addConst ("Source", Cairo::OPERATOR_SOURCE)
		.addConst ("Over", Cairo::OPERATOR_OVER)
		.addConst ("Add", Cairo::OPERATOR_ADD)
		.endNamespace ()
		.beginNamespace ("Format")
		.addConst ("ARGB32", Cairo::FORMAT_ARGB32)
		.addConst ("RGB24", Cairo::FORMAT_RGB24)
		.endNamespace ()
		.beginClass<LuaCairo::ImageSurface> ("ImageSurface")
		.addConstructor<void (*) (Cairo::Format, int, int)> ()
		.addFunction ("set_as_source", &LuaCairo::ImageSurface::set_as_source)
		.addFunction ("context", &LuaCairo::ImageSurface::context)
		.addFunction ("get_stride", &LuaCairo::ImageSurface::get_stride)
		.addFunction ("get_width", &LuaCairo::ImageSurface::get_width)
		.addFunction ("get_height", &LuaCairo::ImageSurface::get_height)
		.endClass ()
		.beginClass<LuaCairo::PangoLayout> ("PangoLayout")
		.addConstructor<void (*) (Cairo::Context*, std::string const&)> ()
		.addCFunction ("get_pixel_size", &LuaCairo::PangoLayout::get_pixel_size)
		.addFunction ("get_text", &LuaCairo::PangoLayout::get_text)
		.addFunction ("set_text", &LuaCairo::PangoLayout::set_text)
		.addFunction ("show_in_cairo_context", &LuaCairo::PangoLayout::show_in_cairo_context)
		.addFunction ("layout_cairo_path", &LuaCairo::PangoLayout::layout_cairo_path)
		.addFunction ("set_markup", &LuaCairo::PangoLayout::set_markup)
		.addFunction ("set_width", &LuaCairo::PangoLayout::set_width)
		.addFunction ("set_ellipsize", &LuaCairo::PangoLayout::set_ellipsize)
		.addFunction ("get_ellipsize", &LuaCairo::PangoLayout::get_ellipsize)
		.addFunction ("is_ellipsized", &LuaCairo::PangoLayout::is_ellipsized)
		.addFunction ("set_alignment", &LuaCairo::PangoLayout::set_alignment)
		.addFunction ("get_alignment", &LuaCairo::PangoLayout::get_alignment)
		.addFunction ("set_wrap", &LuaCairo::PangoLayout::set_wrap)
		.addFunction ("get_wrap", &LuaCairo::PangoLayout::get_wrap)
		.addFunction ("is_wrapped", &LuaCairo::PangoLayout::is_wrapped)
		.endClass ()
		.beginNamespace ("EllipsizeMode")
		.addConst ("None", Pango::ELLIPSIZE_NONE)
		.addConst ("Start", Pango::ELLIPSIZE_START)
		.addConst ("Middle", Pango::ELLIPSIZE_MIDDLE)
		.addConst ("End", Pango::ELLIPSIZE_END)
		.endNamespace ()
		.beginNamespace ("Alignment")
		.addConst ("Left", Pango::ALIGN_LEFT)
		.addConst ("Center", Pango::ALIGN_CENTER)
		.addConst ("Right", Pango::ALIGN_RIGHT)
		.endNamespace ()
		.beginNamespace ("WrapMode")
		.addConst ("Word", Pango::WRAP_WORD)
		.addConst ("Char", Pango::WRAP_CHAR)
		.addConst ("WordChar", Pango::WRAP_WORD_CHAR)
		.endNamespace ()
		.endNamespace ();
	lua_settop (L, 0);
}

void
LuaInstance::bind_dialog (lua_State* L)
{
	using namespace LuaDialog;
	luabridge::getGlobalNamespace (L)
		.beginNamespace ("LuaDialog")
		.beginClass<Message> ("Message")
		.addConstructor<void (*) (std::string const&, std::string const&, Message::MessageType,
					  Message::ButtonType)> ()
		.addFunction ("run", &Message::run)
		.endClass ()
		.beginClass<Dialog> ("Dialog")
		.addConstructor<void (*) (std::string const&, luabridge::LuaRef)> ()
		.addCFunction ("run", &Dialog::run)
		.endClass ()
		.beginNamespace ("MessageType")
		.addConst ("Info", Message::Info)
		.addConst ("Warning", Message::Warning)
		.addConst ("Question", Message::Question)
		.addConst ("Error", Message::Error)
		.endNamespace ()
		.beginNamespace ("ButtonType")
		.addConst ("OK", Message::OK)
		.addConst ("Close", Message::Close)
		.addConst ("Cancel", Message::Cancel)
		.addConst ("Yes_No", Message::Yes_No)
		.addConst ("OK_Cancel", Message::OK_Cancel)
		.endNamespace ()
		.beginNamespace ("Response")
		.addConst ("OK", 0)
		.addConst ("Cancel", 1)
		.addConst ("Close", 2)
		.addConst ("Yes", 3)
		.addConst ("No", 4)
		.addConst ("None", -1)
		.endNamespace ()
		.beginClass<ProgressWindow> ("ProgressWindow")
		.addConstructor<void (*) (std::string const&, bool)> ()
		.addFunction ("progress", &ProgressWindow::progress)
		.addFunction ("done", &ProgressWindow::done)
		.addFunction ("canceled", &ProgressWindow::canceled)
		.endClass ()
		.endNamespace ();
	lua_settop (L, 0);
}
