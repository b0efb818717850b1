/* What scripts draw with: an offscreen image they paint rectangles and
 * text into, placed into another context, text layouts and their
 * settings, and the containers and constants the drawing calls use. The
 * pixels are read back from the images. */
#include <cairo.h>
#include <string>

#include "luabridge/luabridge.h"
#include "sorrel/luastate.h"

#include "scripting/lua_cairo.h"
#include "scripting/lua_instance.h"
#include "tests/gtk_fixture.h"

namespace {

// Gives each test a Lua state with only the drawing classes bound, and runs chunks whose output or
// error comes back as one string. Images the scripts leave in globals are fetched as C++ objects
// so that their pixels can be checked.
class LuaDrawingTest : public GtkTest
{
protected:
	LuaState lua;
	lua_State* L = 0;
	std::string printed;
	// Destroyed before lua and printed, which its handler depends on.
	Kiln::ScopedConnection print_connection;

	void SetUp ()
	{
		L = lua.getState ();
		/* drawing needs nothing of the engine's bindings */
		LuaInstance::bind_cairo (L);
		lua.Print.connect_same_thread (print_connection, [this] (std::string s) { printed += s + "\n"; });
	}

	std::string run (std::string const& chunk)
	{
		printed.clear ();
		int const rc = lua.do_command (chunk);
		// Drops the newline added after the last message, so the expected texts need none;
		// newlines between messages stay.
		std::string out = printed.empty () ? printed : printed.substr (0, printed.size () - 1);
		// The prefix keeps a failed chunk from passing as one that printed the same text.
		return rc == 0 ? out : "ERR:" + out;
	}

	// The pointer is borrowed from the script's object, so the global must keep its image while
	// the pointer is in use.
	LuaCairo::ImageSurface* image (char const* global)
	{
		lua_getglobal (L, global);
		LuaCairo::ImageSurface* p = luabridge::Stack<LuaCairo::ImageSurface*>::get (L, -1);
		lua_pop (L, 1);
		return p;
	}
};

/* the pixel as 0xAARRGGBB (premultiplied) */
uint32_t
argb (LuaCairo::ImageSurface* img, int x, int y)
{
	Cairo::RefPtr<Cairo::ImageSurface> s = img->surface ();
	// Cairo may still hold back drawing, so the surface is flushed before its memory is read
	// directly.
	s->flush ();
	// Stride counts bytes per row: at 120 pixels wide it is 480, so pixel (10, 5) starts at byte 5
	// * 480 + 40 = 2440. This holds only for formats of 4 bytes per pixel, and x and y are not
	// checked.
	return *reinterpret_cast<uint32_t const*> (s->get_data () + y * s->get_stride () + 4 * x);
}

// Accepts the soft edges of blue glyphs as well: a half-covered pixel is about 0x80000080. The
// faintest edges, with blue at 0x40 or less, are not counted, and the red rectangle fails both
// conditions.
bool
blue_enough (uint32_t p)
{
	return (p & 0xff) > 0x40 && ((p >> 16) & 0xff) < 0x20;
}

TEST_F (LuaDrawingTest, AScriptsRectangleAndTextChangeTheImageWhereTheyAreDrawn)
{
	// img, w and h are deliberately not local, because the C++ side reads them after the chunk has
	// ended.
	ASSERT_EQ ("integer\tinteger\ttrue", run ("img = Cairo.ImageSurface (Cairo.Format.ARGB32, 120, 40)\n"
						  "local ctx = img:context ()\n"
						  "ctx:set_source_rgb (1, 0, 0)\n"
						  "ctx:rectangle (10, 5, 20, 10)\n"
						  "ctx:fill ()\n"
						  "local txt = Cairo.PangoLayout (ctx, 'Sans 14')\n"
						  "txt:set_text ('Hi there')\n"
						  "ctx:set_source_rgb (0, 0, 1)\n"
						  "ctx:move_to (50, 8)\n"
						  "txt:show_in_cairo_context (ctx)\n"
						  "w, h = txt:get_pixel_size ()\n"
						  "print (math.type (w), math.type (h), w > 20 and h > 8)"));
	LuaCairo::ImageSurface* img = image ("img");
	ASSERT_TRUE (img);
	EXPECT_EQ (120, img->get_width ());
	EXPECT_EQ (cairo_format_stride_for_width (CAIRO_FORMAT_ARGB32, 120), img->get_stride ());

	// The rectangle at (10, 5) of 20 by 10 covers x 10 to 29 and y 5 to 14, so this and the next
	// check are its opposite corners.
	EXPECT_EQ (0xffff0000u, argb (img, 10, 5)) << "the rectangle's corner";
	EXPECT_EQ (0xffff0000u, argb (img, 29, 14));
	// One pixel to the left, to the right and below the rectangle, and one in the empty space
	// before the text.
	for (auto p :
	     { std::make_pair (9, 5), std::make_pair (30, 10), std::make_pair (15, 15), std::make_pair (40, 30) }) {
		EXPECT_EQ (0u, argb (img, p.first, p.second)) << p.first << "," << p.second;
	}

	lua_getglobal (L, "w");
	lua_getglobal (L, "h");
	// h was pushed last and so is on top, at -1, with w below it.
	int const w = lua_tointeger (L, -2), h = lua_tointeger (L, -1);
	lua_pop (L, 2);
	int inside = 0, outside = 0;
	for (int y = 0; y < 40; ++y) {
		for (int x = 0; x < 120; ++x) {
			// The box starts at the point given to move_to and has the size the layout reported,
			// so blue outside it means that position or size is wrong.
			bool const in_text = x >= 50 && x < 50 + w && y >= 8 && y < 8 + h;
			if (blue_enough (argb (img, x, y))) {
				++(in_text ? inside : outside);
			}
		}
	}
	// A low bound, because the exact number of pixels depends on the font installed.
	EXPECT_GT (inside, 20) << "the text is drawn at the current point";
	EXPECT_EQ (0, outside);

	/* placed into another image, offset by the position given */
	ASSERT_EQ ("", run ("dst = Cairo.ImageSurface (Cairo.Format.ARGB32, 120, 40)\n"
			    "img:set_as_source (dst:context (), 10, 5)\n"
			    "dst:context ():paint ()"));
	LuaCairo::ImageSurface* dst = image ("dst");
	// The corner moves from (10, 5) to (20, 10). The script calls dst:context () twice, so this
	// also shows that a source set through one call is still there for the other.
	EXPECT_EQ (0xffff0000u, argb (dst, 20, 10));
	EXPECT_EQ (0u, argb (dst, 19, 10));
	EXPECT_EQ (0u, argb (dst, 20, 9));
}

TEST_F (LuaDrawingTest, LayoutsContainersAndConstantsAreWhatScriptsExpect)
{
	struct Row {
		const char* chunk;
		const char* printed;
	};
	// Vectors count from 0 and arrays from 1. An array shares the vector's storage: a[2] = 5 shows
	// up as v:at (1), and after offset (1) a[1] is v:at (1), with room for two values. The array
	// also keeps that storage usable after the vector is collected. In the constructor errors the
	// called class is argument 1, so the first one passed is #2.
	Row const rows[] = {
		{ "print (Cairo.Operator.Add, Cairo.Operator.Over, Cairo.Operator.Source, Cairo.Operator.Clear)",
		  "12\t2\t1\t0" },
		{ "local n = 0 for _ in pairs (Cairo.Operator) do n = n + 1 end print (n)", "4" },
		{ "print (Cairo.Format.ARGB32, Cairo.Format.RGB24, Cairo.Format.A8)", "0\t1\tnil" },
		{ "print (Cairo.LineCap.Square, Cairo.LineJoin.Bevel, Cairo.EllipsizeMode.End, Cairo.Alignment.Right, "
		  "Cairo.WrapMode.WordChar)",
		  "2\t2\t3\t2\t2" },
		{ "local v = C.DoubleVector () v:add ({ 1, 2, 3 }) print (v:size (), v:at (0), v:empty ())",
		  "3\t1.0\tfalse" },
		{ "local v = C.DoubleVector () v:push_back (2) v:push_back (5) local s = 0 for x in v:iter () do s = s "
		  "+ x "
		  "end print (s, #v:table ())",
		  "7.0\t2" },
		{ "local v = C.DoubleVector () v:add ({ 4 }) v:clear () print (v:empty (), pcall (v.at, v, 0))",
		  "true\tfalse\tC++ exception: index 0 outside the vector" },
		{ "local v = C.DoubleVector () v:add ({ 1, 2, 3 }) local a = v:to_array () a[2] = 5\n"
		  "print (a[1], a[2], a[4], v:at (1), #a:get_table ())",
		  "1.0\t5.0\tnil\t5.0\t3" },
		{ "local v = C.DoubleVector () v:add ({ 1, 2, 3 }) local a = v:to_array ():offset (1) a:set_table ({ "
		  "7, 8 })\n"
		  "print (a[1], v:at (1), v:at (2), pcall (a.set_table, a, { 1, 2, 3 }))",
		  "7.0\t7.0\t8.0\tfalse\t3 values do not fit into an array of 2" },
		{ "local a = (function () local v = C.DoubleVector () v:push_back (4) return v:to_array () end) ()\n"
		  "collectgarbage () print (a[1], a:array ():sameinstance (a))",
		  "4.0\ttrue" },
		{ "local i = Cairo.ImageSurface (Cairo.Format.ARGB32, 10, 10) local c = i:context ()\n"
		  "local d = C.DoubleVector () d:add ({ 2, 1 }) c:set_dash (d, 0) c:set_line_width (1)\n"
		  "c:set_line_cap (Cairo.LineCap.Round) c:move_to (0, 5) c:line_to (10, 5) c:stroke () c:unset_dash "
		  "()\n"
		  "print ('drawn')",
		  "drawn" },
		{ "local c = Cairo.ImageSurface (Cairo.Format.RGB24, 10, 10):context ()\n"
		  "local l = Cairo.PangoLayout (c, 'Sans 10') l:set_width (100) l:set_wrap (Cairo.WrapMode.Char)\n"
		  "l:set_markup ('<b>bold</b>') print (l:get_wrap (), l:get_text (), l:is_wrapped (), l:is_ellipsized "
		  "())",
		  "1\tbold\tfalse\tfalse" },
		{ "local c = Cairo.ImageSurface (Cairo.Format.ARGB32, 10, 10):context ()\n"
		  "local l = Cairo.PangoLayout (c, 'Sans 10') l:set_text (string.rep ('word ', 30)) l:set_width (50)\n"
		  "l:set_ellipsize (Cairo.EllipsizeMode.End) print (l:get_ellipsize (), l:is_ellipsized ())",
		  "3\ttrue" },
		{ "print (pcall (Cairo.ImageSurface, 'big', 10, 10))",
		  "false\tbad argument #2 (number expected, got string)" },
		/* no context where one is needed: an error the script can catch */
		{ "print (pcall (Cairo.PangoLayout, nil, 'Sans 10'))",
		  "false\tbad argument #2 (Context expected, got nil)" },
		{ "local i = Cairo.ImageSurface (Cairo.Format.ARGB32, 4, 4) print (pcall (i.set_as_source, i, nil, 0, "
		  "0))",
		  "false\tbad argument #2 (Context expected, got nil)" },
		{ "local l = Cairo.PangoLayout (Cairo.ImageSurface (Cairo.Format.ARGB32, 4, 4):context (), 'Sans 10')\n"
		  "print (select (2, pcall (l.show_in_cairo_context, l, nil)), select (2, pcall (l.layout_cairo_path, "
		  "l, "
		  "nil)))",
		  "bad argument #2 (Context expected, got nil)\tbad argument #2 (Context expected, got nil)" },
	};
	for (Row const& r : rows) {
		EXPECT_EQ (r.printed, run (r.chunk)) << r.chunk;
	}

	struct Width {
		float pixels;
		int units;
	};
	// Pango has 1024 units to a pixel: 10.5 * 1024 = 10752. The tiny width gives 0.512 and must
	// become 0, so the conversion cuts off the fraction and does not round it to 1.
	for (Width const& w : { Width { 10.5f, 10752 }, Width { 0.0005f, 0 }, Width { 100, 102400 } }) {
		Cairo::RefPtr<Cairo::ImageSurface> s = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 4, 4);
		// cairo_create returns a reference of its own, and true hands it over to the wrapper; with
		// false a second one would be taken and the first leaked. The context is declared before
		// the layout and so outlives it.
		Cairo::Context c (cairo_create (s->cobj ()), true);
		LuaCairo::PangoLayout l (&c, "Sans 10");
		l.set_width (w.pixels);
		EXPECT_EQ (w.units, l.width_units ()) << w.pixels;
	}
}

} // namespace
