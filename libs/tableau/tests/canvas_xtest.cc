/*
 * Checks the canvas's item tree from outside: extents, which items a frame reaches, scrolling,
 * damage, picking, drawn pixels and the way events travel. Most tests build a tree on
 * DamageCanvas, which needs no window and keeps the redraw requests, and render into a small
 * memory image whose pixels they read back. Tests of events and mapping put a GtkCanvas in a real
 * window, run the main loop until it is idle and then feed the canvas made-up GDK events. Many
 * tests walk a table of steps on one shared tree, so there the order of the rows matters.
 */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>

#include "toolkit_fixture.h"

#include "tableau/canvas.h"
#include "tableau/flag.h"
#include "tableau/line.h"
#include "tableau/note.h"
#include "tableau/rectangle.h"
#include "tableau/ruler.h"
#include "tableau/scroll_group.h"
#include "tableau/text.h"
#include "tableau/tracking_text.h"

using namespace SorrelCanvas;

namespace {

class CanvasTest : public ToolkitTest
{
};

/* records the areas it is asked to get ready for and to render */
struct Recorder : public Item {
	explicit Recorder (Container* p, Rect bb)
		: Item (p)
		, box (bb)
	{
	}
	// render and prepare_for_render are const in Item, which is why the two lists they append to
	// are mutable.
	void render (Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const { rendered.push_back (area); }
	void prepare_for_render (Rect const& area) const { prepared.push_back (area); }
	Rect bounding_box (bool) const { return box; }
	// Tests write this directly and no container hears of it. A container above that keeps its
	// extent goes on using the old box until redraw () is called on the recorder.
	Rect box;
	mutable std::vector<Rect> rendered, prepared;
};

struct Image {
	// Declared before ctx on purpose: members are initialised in this order, and the context is
	// created on the surface.
	Cairo::RefPtr<Cairo::ImageSurface> s;
	Cairo::RefPtr<Cairo::Context> ctx;
	Image (int w, int h)
		: s (Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, w, h))
		, ctx (Cairo::Context::create (s))
	{
	}
	// Gives a pixel as 0xAARRGGBB with colour multiplied by alpha, while item colours are
	// 0xRRGGBBAA: a fill of 0xff0000ff reads back as 0xffff0000. A pixel nothing has drawn on is
	// 0, as cairo clears a new image surface. x and y are not checked against the size.
	uint32_t px (int x, int y)
	{
		// Cairo may hold drawing back; the flush brings it into the memory read next.
		s->flush ();
		// The stride counts bytes, so the row is found on the byte pointer before the cast; x then
		// counts whole pixels.
		return ((uint32_t const*) (s->get_data () + y * s->get_stride ()))[x];
	}
};

struct TenMetric : public Ruler::Metric {
	void get_marks (std::vector<Ruler::Mark>& marks, double lower, double upper, int) const
	{
		// Starts at the first multiple of ten not below lower and includes upper when it is one: 5
		// to 55 gives 10, 20, 30, 40 and 50.
		for (double v = std::ceil (lower / 10) * 10; v <= upper; v += 10) {
			marks.push_back ({ "", v, Ruler::Mark::Major });
		}
	}
};

/* a canvas without a window that keeps the areas items ask to redraw */
struct DamageCanvas : public Canvas {
	// Requests are kept one by one, neither merged nor clipped to the window, so a test can
	// compare their exact number, order and size.
	void request_redraw (Rect const& r) { damage.push_back (r); }
	// This is the area a scroll is expected to damage, as there is no window to ask for its size.
	Rect visible_area () const { return Rect (0, 0, 1000, 500); }
	std::vector<Rect> damage;
};

/* prepares and renders a frame of the area; the indices of the
 * recorders drawn, each of them got ready first */
std::vector<int>
frame_of (Canvas& c, std::vector<Recorder*> const& rs, Rect const& area)
{
	// The size does not matter: recorders draw nothing, and the image is there to provide a
	// context.
	Image img (8, 8);
	std::vector<int> prepared, drawn;
	// Emptied first, so that a recorder with an entry afterwards was reached by this very frame.
	for (Recorder* r : rs) {
		r->prepared.clear ();
		r->rendered.clear ();
	}
	c.root ()->prepare_for_render (area);
	c.root ()->render (area, img.ctx);
	// The indices come out in the order of rs, whatever order the tree reached the items in. The
	// result tells which ones took part in the frame, not their sequence.
	for (int i = 0; i < (int) rs.size (); ++i) {
		if (!rs[i]->prepared.empty ()) {
			prepared.push_back (i);
		}
		if (!rs[i]->rendered.empty ()) {
			drawn.push_back (i);
		}
	}
	EXPECT_EQ (prepared, drawn) << "what is got ready is what is drawn";
	return drawn;
}

// The printer of Heard further down uses this for its point.
std::ostream&
operator<< (std::ostream& o, Duple const& d)
{
	return o << "(" << d.x << ", " << d.y << ")";
}

} // namespace

TEST_F (CanvasTest, BoundingBoxesOfEachItemKind)
{
	// Items made with new are not deleted here: each belongs to the container it was given, and
	// goes with it.
	DamageCanvas c;
	Rectangle* filled = new Rectangle (c.root (), Rect (10, 20, 30, 40));
	// A new rectangle has an outline, which would add half a pixel on each side; tests that want
	// whole numbers switch it off first.
	filled->set_outline (false);
	Rectangle* outlined = new Rectangle (c.root (), Rect (10, 20, 30, 40));
	Line* diagonal = new Line (c.root ());
	// The first point is the one further right and higher up, so the extent has to sort x and y
	// separately.
	diagonal->set (Duple (50, 10), Duple (20, 30));
	Line* wide = new Line (c.root ());
	wide->set (Duple (0, 5), Duple (100, 5));
	wide->set_outline_width (4);
	Arrow* plain = new Arrow (c.root ());
	// A line without an end in practice. Its extent has to keep the exact value, as the table
	// compares it with ==.
	plain->set_y1 (COORD_MAX);
	Arrow* headed = new Arrow (c.root ());
	headed->set_y1 (200);
	headed->set_show_head (0, true);
	headed->set_head_width (0, 16);
	Text* empty = new Text (c.root ());
	Container* group = new Container (c.root ());
	Rectangle* a = new Rectangle (group, Rect (0, 0, 10, 10));
	a->set_outline (false);
	Rectangle* b = new Rectangle (group, Rect (0, 0, 10, 10));
	b->set_outline (false);
	// The second child covers (50, 5) to (60, 15) in the group, so together with the first at the
	// origin the group spans (0, 0, 60, 15).
	b->set_position (Duple (50, 5));
	Container* only_hidden = new Container (c.root ());
	(new Rectangle (only_hidden, Rect (0, 0, 5, 5)))->hide ();

	struct {
		Item* item;
		Rect want;
		char const* what;
	} const cases[] = {
		{ filled, Rect (10, 20, 30, 40), "a filled rectangle is its rectangle" },
		{ outlined, Rect (9.5, 19.5, 30.5, 40.5), "an outline adds half a pixel all round" },
		{ diagonal, Rect (19.5, 9.5, 50.5, 30.5), "a line spans its points, either way round" },
		{ wide, Rect (-2, 3, 102, 7), "a wide line adds half its width" },
		{ plain, Rect (-0.5, 0, 0.5, COORD_MAX), "a cursor line is one pixel wide and as tall as asked" },
		{ headed, Rect (-8, 0, 8, 200), "an arrow head widens it" },
		{ empty, Rect (), "empty text draws nothing" },
		{ group, Rect (0, 0, 60, 15), "a container holds its children at their positions" },
		{ only_hidden, Rect (), "hidden children do not count" },
	};
	// Compared exactly. That works because the halves and whole numbers in the table have exact
	// double values.
	for (auto const& t : cases) {
		EXPECT_EQ (t.want, t.item->bounding_box ()) << t.what;
	}

	Text* text = new Text (c.root ());
	text->set ("Timecode");
	// The size of text depends on the font at hand, so there are just lower bounds for width and
	// height; the left edge is exact.
	EXPECT_GT (text->bounding_box ().width (), 20);
	EXPECT_GT (text->bounding_box ().height (), 5);
	EXPECT_EQ (0, text->bounding_box ().x0);
}

/* A container keeps its extent between frames: every change below it,
 * however deep, gives the new one. */
TEST_F (CanvasTest, KeptExtentsFollowEveryChangeBelow)
{
	DamageCanvas c;
	Container* outer = new Container (c.root ());
	Container* inner = new Container (outer);
	Rectangle* r = new Rectangle (inner, Rect (0, 0, 10, 10));
	r->set_outline (false);
	// Asking once before the first change matters: it makes both containers keep an extent, which
	// the steps then have to outdate. Without it the first step would compute a fresh one and
	// prove nothing.
	ASSERT_EQ (Rect (0, 0, 10, 10), outer->bounding_box ());
	// Lives outside the steps because one step creates the item and the next deletes it.
	Rectangle* other = 0;
	struct Step {
		char const* what;
		std::function<void ()> change;
		Rect want;
	} const steps[] = {
		{ "a child's new shape", [&] { r->set (Rect (0, 0, 20, 5)); }, Rect (0, 0, 20, 5) },
		{ "a container moved", [&] { inner->set_position (Duple (5, 5)); }, Rect (5, 5, 25, 10) },
		{ "a child hidden", [&] { r->hide (); }, Rect () },
		{ "a child shown", [&] { r->show (); }, Rect (5, 5, 25, 10) },
		{ "a child added",
		  [&] {
			  other = new Rectangle (inner, Rect (30, 0, 40, 2));
			  other->set_outline (false);
		  },
		  Rect (5, 5, 45, 10) },
		{ "a child deleted", [&] { delete other; }, Rect (5, 5, 25, 10) },
		{ "a child taken elsewhere", [&] { r->reparent (c.root ()); }, Rect () },
	};
	// The steps build on each other. The 20 by 5 shape in a container moved to (5, 5) gives (5, 5,
	// 25, 10); the added child reaches x 40 in there, so 45 outside; deleting it brings 25 back.
	for (Step const& s : steps) {
		s.change ();
		EXPECT_EQ (s.want, outer->bounding_box ()) << s.what;
	}
	// By now outer holds nothing that draws, since its rectangle went to the root, so the extent
	// asked for next comes from the scroll group alone.
	ScrollGroup* g = new ScrollGroup (outer, ScrollGroup::ScrollsHorizontally);
	Rectangle* in_g = new Rectangle (g, Rect (100, 0, 110, 10));
	in_g->set_outline (false);
	ASSERT_EQ (Rect (100, 0, 110, 10), outer->bounding_box ());
	// Called on the group itself, not through the canvas. The group's origin becomes its position
	// less the offset, so 100 to 110 turns into 50 to 60 in outer, and outer has to notice.
	g->scroll_to (Duple (50, 0));
	EXPECT_EQ (Rect (50, 0, 60, 10), outer->bounding_box ()) << "a scroll moves what the group holds";
}

/* Only what meets the area is got ready and drawn, bottom first, each
 * with the area in its own coordinates; every change of place, order,
 * shape or visibility counts at the next frame. */
TEST_F (CanvasTest, AFrameReachesOnlyWhatMeetsItsArea)
{
	DamageCanvas c;
	Container* lane = new Container (c.root ());
	lane->set_position (Duple (0, 100));
	/* an item of the lane's own, and three in groups of their own */
	std::vector<Recorder*> rs { new Recorder (lane, Rect (0, 0, 200, 50)) };
	// The null at index 0 keeps groups and rs in step: groups[i] holds rs[i] from 1 on. The first
	// recorder sits in the lane itself, so groups[0] must not be used.
	std::vector<Container*> groups { 0 };
	for (int i = 1; i < 4; ++i) {
		groups.push_back (new Container (lane));
		// The groups start at 300, 600 and 900 and are 200 wide. An area from 250 to 650 therefore
		// meets the first two, while the lane's own item ends at 200.
		groups.back ()->set_position (Duple (i * 300, 0));
		rs.push_back (new Recorder (groups.back (), Rect (0, 0, 200, 50)));
	}
	Rect const area (250, 0, 650, 200);
	auto frame = [&] { return frame_of (c, rs, area); };
	ASSERT_EQ ((std::vector<int> { 1, 2 }), frame ());
	// The area is shifted but not cut to the item: the group starts at (300, 100) in the window,
	// so 250 becomes -50 and 650 becomes 350.
	EXPECT_EQ (Rect (-50, -100, 350, 100), rs[1]->prepared[0]) << "in the item's own coordinates";
	struct Step {
		char const* what;
		std::function<void ()> change;
		std::vector<int> want;
	} const steps[] = {
		{ "a group moved in", [&] { groups[3]->set_position (Duple (400, 0)); }, { 1, 2, 3 } },
		{ "a group hidden", [&] { groups[2]->hide (); }, { 1, 3 } },
		/* an item that is not a container is asked for its extent each time */
		{ "an item grown into the area", [&] { rs[0]->box = Rect (0, 0, 260, 50); }, { 0, 1, 3 } },
		{ "a group shown", [&] { groups[2]->show (); }, { 0, 1, 2, 3 } },
		{ "the lane moved away", [&] { lane->set_position (Duple (0, 300)); }, {} },
	};
	// Each step starts from the tree the step before left, so a hidden group stays out until it is
	// shown again.
	for (Step const& s : steps) {
		s.change ();
		EXPECT_EQ (s.want, frame ()) << s.what;
	}
}

/* Groups that follow one another across or down their container, as
 * regions in a lane and lanes in the editor do, are found without asking
 * each: still exactly those meeting the area, in their order, after any
 * change, and also once they are out of order. */
TEST_F (CanvasTest, GroupsInARowAreReachedAsAnyOthers)
{
	// The whole table runs twice, since a row across and a row down are found by different orders,
	// x and y.
	for (bool across : { true, false }) {
		DamageCanvas c;
		Container* row = new Container (c.root ());
		/* groups of 100 by 100 every 150 pixels, from 100 on */
		std::vector<Container*> groups;
		std::vector<Recorder*> rs;
		/* down the row, a little to the left each: in order one way only */
		auto place = [across] (int i) {
			return across ? Duple (100 + i * 150, 0) : Duple (50 - i * 5, 100 + i * 150);
		};
		for (int i = 0; i < 6; ++i) {
			groups.push_back (new Container (row));
			groups.back ()->set_position (place (i));
			rs.push_back (new Recorder (groups.back (), Rect (0, 0, 100, 100)));
		}
		/* an area from a to b along the row, across the other way */
		auto along = [across] (Coord a, Coord b) {
			return across ? Rect (a, -10, b, 500) : Rect (-10, a, 500, b);
		};
		Container* empty = 0;
		struct Step {
			char const* what;
			std::function<void ()> change;
			Coord a, b;
			std::vector<int> want;
		} const steps[] = {
			{ "one in the middle", [] {}, 420, 480, { 2 } },
			{ "the ends of the area touch a group's edges", [] {}, 200, 400, { 1 } },
			{ "a gap between two", [] {}, 360, 390, {} },
			{ "before the first", [] {}, -50, 100, {} },
			{ "past the last", [] {}, 950, 2000, {} },
			{ "all of them", [] {}, -1000, 2000, { 0, 1, 2, 3, 4, 5 } },
			{ "a group hidden", [&] { groups[2]->hide (); }, 200, 700, { 1, 3 } },
			{ "shown again", [&] { groups[2]->show (); }, 200, 700, { 1, 2, 3 } },
			{ "an empty group among them",
			  [&] {
				  // Goes to the end of the child list but stands at place 3, where another group
				  // already is. Its extent is empty, so it must neither show up nor hide its
				  // neighbours from the search.
				  empty = new Container (row);
				  empty->set_position (place (3));
			  },
			  200,
			  700,
			  { 1, 2, 3 } },
			{ "the last one moved first", [&] { groups[5]->set_position (place (-1)); }, -100, 50, { 5 } },
			{ "and over the middle one", [&] { groups[5]->set_position (place (2)); }, 420, 480, { 2, 5 } },
			{ "a group grown over the next ones",
			  [&] {
				  // The first group now reaches from 100 to 500 along the row, over the second and
				  // third. A search that halves by starting points alone would miss it for an area
				  // at 460.
				  rs[0]->box = Rect (0, 0, 400, 400);
				  // Setting the box tells nobody; this makes the containers above drop the extents
				  // they keep.
				  rs[0]->redraw ();
			  },
			  460,
			  470,
			  { 0, 2, 5 } },
		};
		for (Step const& s : steps) {
			s.change ();
			EXPECT_EQ (s.want, frame_of (c, rs, along (s.a, s.b)))
				<< s.what << (across ? " (across)" : " (down)");
		}
	}
}

TEST_F (CanvasTest, ScrollGroupsFollowTheScrollOffsetsTheyAreSensitiveTo)
{
	DamageCanvas c;
	Container* fixed = new Container (c.root ());
	ScrollGroup* h = new ScrollGroup (c.root (), ScrollGroup::ScrollsHorizontally);
	ScrollGroup* v = new ScrollGroup (c.root (), ScrollGroup::ScrollsVertically);
	// 3 is both flags together, vertical and horizontal; the enum has no name for it, hence the
	// cast.
	ScrollGroup* hv = new ScrollGroup (c.root (), ScrollGroup::ScrollSensitivity (3));
	hv->set_position (Duple (0, 60));
	for (ScrollGroup* g : { h, v, hv }) {
		// The canvas's scroll_to reaches the groups registered here.
		c.add_scroller (*g);
	}
	Rectangle* in[4];
	Container* parents[4] = { fixed, h, v, hv };
	for (int i = 0; i < 4; ++i) {
		in[i] = new Rectangle (parents[i], Rect (0, 0, 10, 10));
		in[i]->set_position (Duple (200, 100));
	}
	// Scrolled after the rectangles are in place. For the last group x is 200 - 150 = 50 and y is
	// 60 + 100 - 40 = 120: its own position counts, then the offset comes off.
	c.scroll_to (150, 40);

	struct {
		int which;
		Duple want;
		char const* what;
	} const cases[] = {
		{ 0, Duple (200, 100), "a fixed group does not scroll" },
		{ 1, Duple (50, 100), "horizontal only" },
		{ 2, Duple (200, 60), "vertical only" },
		{ 3, Duple (50, 120), "both, below its own position" },
	};
	for (auto const& t : cases) {
		EXPECT_EQ (t.want, in[t.which]->item_to_window (Duple (0, 0))) << t.what;
		// The way back is checked from the expected window point, so an error in one direction
		// cannot cancel out in the other.
		Duple const back = in[t.which]->window_to_item (t.want);
		EXPECT_EQ (Duple (0, 0), back) << t.what << ": window to item inverts it";
		/* canvas coordinates ignore the scroll: the timeline's own */
		Duple const canvas = t.which == 3 ? Duple (200, 160) : Duple (200, 100);
		EXPECT_EQ (canvas, in[t.which]->item_to_canvas (Duple (0, 0))) << t.what;
		// A point off the item's corner as well, so that a result stuck at the origin would show.
		EXPECT_EQ (Duple (3, 4), in[t.which]->canvas_to_item (canvas.translate (Duple (3, 4)))) << t.what;
	}
	EXPECT_EQ (Duple (150, 0), h->scroll_offset ());
	// The canvas has to pick the right group for the window point: in the both-ways group, window
	// (50, 120) means (50 + 150, 120 + 40).
	EXPECT_EQ (c.window_to_canvas (Duple (50, 120)), in[3]->item_to_canvas (Duple (0, 0)))
		<< "as the window point under the both-ways group reads on the canvas";

	/* a group registered after a scroll starts at the current offsets */
	ScrollGroup* late = new ScrollGroup (c.root (), ScrollGroup::ScrollsHorizontally);
	c.add_scroller (*late);
	EXPECT_EQ (Duple (150, 0), late->scroll_offset ());

	/* drawing: the scrolled rectangle is found where the window shows it */
	c.set_background_color (0x000000ff);
	// The four rectangles share a position in their groups; hiding them and showing one again
	// leaves a single possible source for the pixels.
	for (Rectangle* r : in) {
		r->hide ();
	}
	in[1]->show ();
	in[1]->set_outline (false);
	in[1]->set_fill_color (0xff0000ff);
	Image img (300, 200);
	c.render (Rect (0, 0, 300, 200), img.ctx);
	// The rectangle covers 50 to 60 by 100 to 110 in the window; the point lies in its middle,
	// away from the edges.
	EXPECT_EQ (0xffff0000u, img.px (55, 105)) << "drawn at its window position";
	EXPECT_EQ (0xff000000u, img.px (205, 105)) << "not at its timeline position";
}

TEST_F (CanvasTest, ChangesDamageOnlyWhatTheyTouch)
{
	DamageCanvas c;
	ScrollGroup* h = new ScrollGroup (c.root (), ScrollGroup::ScrollsHorizontally);
	c.add_scroller (*h);
	// Scrolled before anything is drawn or moved, so the expected areas below are window areas,
	// 100 less than the positions.
	c.scroll_to (100, 0);
	Arrow* cursor = new Arrow (h);
	cursor->set_y1 (COORD_MAX);
	// At a half position a one-pixel line fills exactly one column: 300.5 - 100 is 200.5, so the
	// line covers 200 to 201.
	cursor->set_x (300.5);
	Arrow* playhead = new Arrow (h);
	playhead->set_y1 (COORD_MAX);
	playhead->set_show_head (0, true);
	// Half the head's width lies on each side of the line: 200.5 less and plus 8 gives the box
	// from 192.5 to 208.5.
	playhead->set_head_width (0, 16);
	playhead->set_head_height (0, 9);
	playhead->set_x (300.5);
	Rectangle* r = new Rectangle (c.root (), Rect (0, 0, 10, 10));
	r->set_outline (false);
	Container* hidden = new Container (c.root ());
	Rectangle* inside_hidden = new Rectangle (hidden, Rect (0, 0, 10, 10));
	hidden->hide ();
	Container* lane = new Container (h);
	lane->set_position (Duple (0, 100));
	// In the window this is x 400 - 100 = 300 to 350 and y 100 to 120, the area its deletion has
	// to clear later.
	Rectangle* gone = new Rectangle (lane, Rect (400, 0, 450, 20));
	gone->set_outline (false);

	struct {
		std::function<void ()> change;
		std::vector<Rect> want;
		char const* what;
	} const cases[] = {
		{ [&] { cursor->set_x (310.5); },
		  { Rect (200, 0, 201, COORD_MAX), Rect (210, 0, 211, COORD_MAX) },
		  "a moved cursor: its old and its new column, scrolled" },
		{ [&] { playhead->set_x (301.5); },
		  { Rect (200, 0, 201, COORD_MAX), Rect (192.5, 0, 208.5, 9), Rect (201, 0, 202, COORD_MAX),
		    Rect (193.5, 0, 209.5, 9) },
		  "a head adds its own small box, not a wide column" },
		{ [&] { r->set (Rect (5, 5, 20, 20)); },
		  { Rect (0, 0, 10, 10), Rect (5, 5, 20, 20) },
		  "old and new extent" },
		{ [&] { r->set_fill_color (0xffffffff); }, { Rect (5, 5, 20, 20) }, "a colour: the item's area" },
		{ [&] { r->hide (); }, { Rect (5, 5, 20, 20) }, "hiding clears its area" },
		{ [&] { r->set_fill_color (0xff); }, {}, "a hidden item damages nothing" },
		{ [&] { inside_hidden->set (Rect (0, 0, 50, 50)); }, {}, "nor does one in a hidden group" },
		{ [&] {
			 // Stands in for a frame: working out the extent makes the containers note where their
			 // children are. A deleted child can no longer be asked for its box, so its area comes
			 // from that note.
			 c.root ()->bounding_box ();
			 delete gone;
		 },
		  { Rect (300, 100, 350, 120) },
		  "a deleted item clears the area the last frame drew it in" },
		{ [&] {
			 // Asked again so that the notes are fresh; the hidden group has to keep the deletion
			 // quiet for another reason than missing notes.
			 c.root ()->bounding_box ();
			 delete inside_hidden;
		 },
		  {},
		  "one in a hidden group clears nothing" },
		{ [&] { delete new Rectangle (lane, Rect (0, 0, 10, 10)); }, {}, "nor does one never drawn" },
		{ [&] { c.scroll_to (120, 0); }, { Rect (0, 0, 1000, 500) }, "a scroll redraws the window" },
		{ [&] { c.scroll_to (120, 0); }, {}, "a scroll to where it is redraws nothing" },
	};
	for (auto const& t : cases) {
		// Drops what the set-up and earlier rows requested, so that the row's own requests are
		// compared. The rows share the items, so their order counts.
		c.damage.clear ();
		t.change ();
		EXPECT_EQ (t.want, c.damage) << t.what;
	}
}

TEST_F (CanvasTest, HitTestingFindsTheTopmostItemThatTakesEvents)
{
	DamageCanvas c;
	ScrollGroup* h = new ScrollGroup (c.root (), ScrollGroup::ScrollsHorizontally);
	c.add_scroller (*h);
	Rectangle* below = new Rectangle (h, Rect (0, 0, 100, 100));
	Rectangle* above = new Rectangle (h, Rect (50, 0, 150, 100));
	Arrow* line = new Arrow (h);
	line->set_y1 (100);
	// The line fills the column from 120 to 121. With the scroll of 20, window x 100.7 lies on it,
	// and the rectangle behind must be picked, as the line ignores events.
	line->set_x (120.5);
	line->set_ignore_events (true);
	Rectangle* hidden = new Rectangle (h, Rect (0, 0, 30, 30));
	hidden->hide ();
	// Moves the two rectangles to -20 to 80 and 30 to 130 in the window: x 5 meets one, x 40 both.
	c.scroll_to (20, 0);

	struct {
		Duple at;
		Item* want;
		char const* what;
	} const cases[] = {
		{ Duple (5, 50), below, "only the lower one there (scrolled by 20)" },
		{ Duple (40, 50), above, "the later child is on top" },
		{ Duple (100.7, 50), above, "an item that ignores events lets them through" },
		{ Duple (0, 10), below, "a hidden item is not hit" },
		{ Duple (500, 50), 0, "nothing there" },
	};
	for (auto const& t : cases) {
		EXPECT_EQ (t.want, c.root ()->item_at (t.at)) << t.what;
	}
}

/* A group that scrolls both ways sits below a band that scrolls only
 * sideways (lanes under their rulers): what scrolls up past the group's
 * place is neither drawn over the band nor picked there. */
TEST_F (CanvasTest, WhatScrollsPastAGroupsPlaceIsNotDrawnOrPickedThere)
{
	DamageCanvas c;
	ScrollGroup* band = new ScrollGroup (c.root (), ScrollGroup::ScrollsHorizontally);
	// Created after the band, so it is drawn above it and asked first. Without the limit at its
	// place, the lane would cover and catch the band's lower rows.
	ScrollGroup* area = new ScrollGroup (c.root (), ScrollGroup::ScrollSensitivity (3));
	area->set_position (Duple (0, 50));
	c.add_scroller (*band);
	c.add_scroller (*area);
	Rectangle* bar = new Rectangle (band, Rect (0, 0, 300, 50));
	bar->set_outline (false);
	bar->set_fill_color (0x0000ffff);
	Rectangle* lane = new Rectangle (area, Rect (0, 0, 300, 100));
	lane->set_outline (false);
	lane->set_fill_color (0xff0000ff);
	c.set_background_color (0x000000ff);
	/* the lane's top 30 pixels go up under the band */
	c.scroll_to (0, 30);

	struct {
		Duple at;
		Item* want;
		uint32_t colour;
		char const* what;
	} const cases[] = {
		{ Duple (10, 40), bar, 0xff0000ffu, "over the band: the band, though the lane lies there too" },
		{ Duple (10, 49), bar, 0xff0000ffu, "the band's last row" },
		{ Duple (10, 50), lane, 0xffff0000u, "the group's first row" },
		{ Duple (10, 119), lane, 0xffff0000u, "the lane's last row, scrolled up" },
		{ Duple (10, 125), 0, 0xff000000u, "below the lane" },
	};
	Image img (300, 200);
	c.render (Rect (0, 0, 300, 200), img.ctx);
	for (auto const& t : cases) {
		EXPECT_EQ (t.want, c.root ()->item_at (t.at)) << t.what;
		std::vector<Item*> all;
		c.items_at_point (t.at, all);
		// The list of items at a point has to respect the same limit as the single pick: the lane
		// is in it exactly when it is the wanted item.
		EXPECT_EQ (t.want == lane, std::find (all.begin (), all.end (), lane) != all.end ()) << t.what;
		EXPECT_EQ (t.colour, img.px ((int) t.at.x, (int) t.at.y)) << t.what;
	}
}

TEST_F (CanvasTest, RaisedAndLoweredItemsChangeWhatIsOnTop)
{
	DamageCanvas c;
	Rectangle* a = new Rectangle (c.root (), Rect (0, 0, 100, 100));
	Rectangle* b = new Rectangle (c.root (), Rect (0, 0, 100, 100));
	Rectangle* d = new Rectangle (c.root (), Rect (0, 0, 100, 100));
	struct {
		Item* moved;
		bool top;
		Item* want;
	} const steps[] = {
		{ a, true, a },
		{ a, false, d },
		{ b, true, b },
		{ d, false, b },
	};
	// From bottom to top the order starts as a, b, d and goes on to b, d, a, then a, b, d, then a,
	// d, b, and last d, a, b. The three cover the same area, so the pick always names the last.
	for (auto const& t : steps) {
		c.damage.clear ();
		t.top ? t.moved->raise_to_top () : t.moved->lower_to_bottom ();
		EXPECT_EQ (t.want, c.root ()->item_at (Duple (50, 50)));
		EXPECT_FALSE (c.damage.empty ()) << "the item is drawn again";
	}
	// Restacking moves an item within the list; one lost or listed twice on the way would show
	// here.
	EXPECT_EQ (3u, c.root ()->items ().size ());
}

/* a canvas whose pointer the test puts somewhere */
struct PointerCanvas : public DamageCanvas {
	// Answers with the point the test has set, so text can be placed as soon as tracking starts,
	// before any motion is signalled.
	bool get_pointer_position (Duple& d) const
	{
		d = at;
		return true;
	}
	Duple at;
};

TEST_F (CanvasTest, TrackingTextKeepsItsOffsetFromThePointer)
{
	PointerCanvas c;
	Container* g = new Container (c.root ());
	g->set_position (Duple (5, 7));
	TrackingText* t = new TrackingText (g);
	t->set ("12:00");
	c.at = Duple (100, 50);
	t->show_and_track (true, true);
	EXPECT_TRUE (t->visible ());
	// The pointer at (100, 50) plus the starting offset of 10 each way, less the group's position
	// (5, 7).
	EXPECT_EQ (Duple (105, 53), t->position ()) << "10 right and below the pointer, in its group's terms";
	EXPECT_NE (t, c.root ()->item_at (Duple (120, 70))) << "it never takes the pointer's events";

	struct {
		bool x, y;
		Duple offset, pointer, want;
	} const cases[] = {
		{ true, true, Duple (-20, 4), Duple (300, 300), Duple (275, 297) },
		{ true, false, Duple (0, 0), Duple (10, 400), Duple (5, 297) },
		{ false, true, Duple (1, 1), Duple (900, 20), Duple (5, 14) },
	};
	// A direction that is not tracked keeps its last value. The second row moves x to 10 + 0 - 5 =
	// 5 and leaves y at 297 from the first; the third leaves x at 5 and moves y to 20 + 1 - 7 =
	// 14.
	for (auto const& k : cases) {
		t->set_offset (k.offset);
		t->show_and_track (k.x, k.y);
		// Emits the canvas's own signal by hand in place of a real motion event.
		c.PointerMoved (k.pointer);
		EXPECT_EQ (k.want, t->position ()) << k.x << k.y;
	}
}

TEST_F (CanvasTest, ItemsKeepNamedData)
{
	DamageCanvas c;
	Rectangle* r = new Rectangle (c.root (), Rect (0, 0, 1, 1));
	// Its address is all that is used, so it needs no value.
	int x;
	r->set_data ("cursor", &x);
	EXPECT_EQ (&x, r->get_data ("cursor"));
	EXPECT_EQ (nullptr, r->get_data ("regionview")) << "missing data is null";
}

TEST_F (CanvasTest, GtkCanvasRendersTheCairoAreaAsACanvasRect)
{
	GtkCanvas canvas;
	Recorder* r = new Recorder (canvas.root (), Rect (0, 0, 100, 100));
	Image img (100, 100);
	// Cairo describes an area by corner, width and height, a Rect by two corners: 10 + 30 and 20 +
	// 40 give the far corner (40, 60).
	cairo_rectangle_t area = { 10, 20, 30, 40 };
	canvas.render (img.ctx, &area);
	ASSERT_EQ (1u, r->rendered.size ());
	EXPECT_TRUE (r->rendered[0] == Rect (10, 20, 40, 60));
	ASSERT_EQ (1u, r->prepared.size ()) << "items get ready before they render";
	EXPECT_TRUE (r->prepared[0] == Rect (10, 20, 40, 60));
	EXPECT_TRUE (r->size_request () == r->bounding_box (true));

	/* an item wholly outside the area is not asked to render */
	r->set_position (Duple (500, 500));
	canvas.render (img.ctx, &area);
	// The list was not emptied, so it still holds the one entry of the first render.
	EXPECT_EQ (1u, r->rendered.size ());
	EXPECT_EQ (0u, canvas.background_color ()) << "no background colour by default";
}

TEST_F (CanvasTest, ItemsDrawAtTheirPositions)
{
	GtkCanvas canvas;
	canvas.set_background_color (0x000000ff);
	Container* group = new Container (canvas.root ());
	group->set_position (Duple (10, 10));
	Rectangle* rect = new Rectangle (group, Rect (0, 0, 20, 10));
	rect->set_outline (false);
	rect->set_fill_color (0xff0000ff);
	// Positions add up: 10 for the group and 5 for the rectangle put it at 15 to 35 by 10 to 20,
	// and the pixels read below lie just inside and just outside of that.
	rect->set_position (Duple (5, 0));

	Image img (64, 64);
	cairo_rectangle_t all = { 0, 0, 64, 64 };
	canvas.render (img.ctx, &all);
	EXPECT_EQ (0xffff0000u, img.px (16, 12)) << "inside: red (ARGB in memory)";
	EXPECT_EQ (0xff000000u, img.px (14, 12)) << "left of it: background";
	EXPECT_EQ (0xff000000u, img.px (36, 12)) << "right of it";
	EXPECT_EQ (0xff000000u, img.px (16, 21)) << "below it";
	// The group's extent is in its own coordinates, so its position of (10, 10) is not in it.
	EXPECT_TRUE (group->bounding_box () == Rect (5, 0, 25, 10));

	rect->hide ();
	// A fresh image, so that the pixel read next can come from the second render alone.
	Image again (64, 64);
	canvas.render (again.ctx, &all);
	EXPECT_EQ (0xff000000u, again.px (16, 12)) << "hidden items are not drawn";
}

/* A gradient fill shows the same pixels wherever the rectangle is, at
 * whatever height and in whatever colours: each as the gradient drawn
 * over its rectangle would. */
TEST_F (CanvasTest, GradientFillsAreTheGradientsOwnPixels)
{
	Rectangle::StopList const blue { { 0.0, 0x3a5a7aff }, { 1.0, 0x1a2a3aff } };
	Rectangle::StopList const clear { { 0.0, 0xff000080 }, { 0.5, 0x00ff0040 }, { 1.0, 0x0000ffc0 } };
	struct {
		char const* what;
		Duple at;
		Rect r;
		Rectangle::StopList const* stops;
	} const cases[] = {
		{ "a frame", Duple (0, 0), Rect (0, 0, 30, 14), &blue },
		{ "another one lower, the same height", Duple (2, 20), Rect (0, 0, 30, 14), &blue },
		{ "inside its group, not at its top", Duple (40, 0), Rect (0, 5, 20, 19), &blue },
		{ "taller", Duple (70, 0), Rect (0, 0, 20, 50), &blue },
		{ "a part of a pixel high and wide", Duple (100, 0), Rect (0, 0, 20.5, 30.25), &blue },
		{ "translucent stops", Duple (130, 0), Rect (0, 0, 20, 30), &clear },
		{ "as high in other colours", Duple (185, 0), Rect (0, 0, 10, 30), &blue },
		{ "between pixels", Duple (160.5, 0.5), Rect (0, 0, 20, 30), &blue },
	};
	DamageCanvas c;
	for (auto const& t : cases) {
		Container* g = new Container (c.root ());
		g->set_position (t.at);
		Rectangle* r = new Rectangle (g, t.r);
		r->set_outline (false);
		// White like the ground below, so a plain fill drawn in place of the gradient would differ
		// from the wanted picture.
		r->set_fill_color (0xffffffff);
		r->set_gradient (*t.stops, true);
	}
	Image img (200, 60), want (200, 60);
	// Both pictures start from the same opaque white, because translucent stops and partly covered
	// edge pixels blend with what is under them.
	for (Image* i : { &img, &want }) {
		i->ctx->set_source_rgb (1, 1, 1);
		i->ctx->paint ();
	}
	c.root ()->render (Rect (0, 0, 200, 60), img.ctx);
	for (auto const& t : cases) {
		// The reference gradient is laid out in window coordinates, from the rectangle's top to
		// its bottom including the group's place, as nothing here is translated.
		Cairo::RefPtr<Cairo::LinearGradient> g =
			Cairo::LinearGradient::create (0, t.at.y + t.r.y0, 0, t.at.y + t.r.y1);
		for (auto const& s : *t.stops) {
			// The colour is unsigned, so the shift by 24 leaves the red byte alone and needs no
			// mask.
			g->add_color_stop_rgba (s.first, (s.second >> 24) / 255.0, ((s.second >> 16) & 0xff) / 255.0,
						((s.second >> 8) & 0xff) / 255.0, (s.second & 0xff) / 255.0);
		}
		want.ctx->set_source (g);
		want.ctx->rectangle (t.at.x + t.r.x0, t.at.y + t.r.y0, t.r.width (), t.r.height ());
		want.ctx->fill ();
	}
	for (auto const& t : cases) {
		int wrong = 0;
		for (int y = 0; y < 60; ++y) {
			// Rounding outwards takes in edge columns that are partly covered: from 160.5 to 180.5
			// means columns 160 to 180. All 60 rows are compared, so drawing above or below the
			// rectangle counts too. The first two frames share columns, and an error in one can
			// show under the other's name.
			for (int x = (int) t.at.x; x < (int) std::ceil (t.at.x + t.r.x1); ++x) {
				wrong += img.px (x, y) != want.px (x, y);
			}
		}
		EXPECT_EQ (0, wrong) << t.what;
	}
}

TEST_F (CanvasTest, RulerTicksFollowTheMetric)
{
	GtkCanvas canvas;
	// The ruler keeps a reference, not a copy, so the metric has to exist for as long as the ruler
	// is rendered.
	TenMetric metric;
	metric.units_per_pixel = 1.0;
	Ruler* ruler = new Ruler (canvas.root (), metric, Rect (0, 0, 60, 10));
	// The marks at 10 to 50 land at pixels 5 to 45: position less the lower end, divided by
	// units_per_pixel. The ruler's width of 60 does not stretch the range.
	ruler->set_range (5, 55);
	Image img (60, 10);
	cairo_rectangle_t all = { 0, 0, 60, 10 };
	canvas.render (img.ctx, &all);
	for (int x : { 5, 15, 25, 35, 45 }) {
		// Looks at alpha alone, so the colour of the marks does not matter. The canvas has no
		// background here, which leaves the pixels between the ticks at 0.
		EXPECT_EQ (0xffu, img.px (x, 5) >> 24) << "a tick at " << x;
		EXPECT_EQ (0u, img.px (x + 3, 5) >> 24) << "none between";
	}
}

TEST_F (CanvasTest, ViewportHoldsItsCanvasAndTearsDownItems)
{
	GtkCanvasViewport* vp = new GtkCanvasViewport;
	Gtk::Window w;
	w.add (*vp);
	new Rectangle (vp->canvas ()->root (), Rect (0, 0, 10, 10));
	w.show_all ();
	// Lets the toolkit finish realizing and mapping the widgets before the test looks at them.
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	EXPECT_EQ (vp->canvas (), vp->get_child ());
	EXPECT_EQ (1u, vp->canvas ()->root ()->items ().size ());
	// The viewport is not handed over with Gtk::manage, so the test takes it out of the window and
	// deletes it. The rectangle is left to its parent.
	w.remove ();
	delete vp;
}

/* A canvas on a notebook page that is not shown, under a widget with a
 * window of its own (a viewport), keeps the toolkit's mapped flag: it is
 * not mapped for the items that poll. */
TEST_F (CanvasTest, ACanvasOnAHiddenPageIsNotMapped)
{
	Gtk::Window w;
	Gtk::Notebook book;
	Gtk::Label first ("first");
	Gtk::ScrolledWindow sw;
	GtkCanvas* canvas = new GtkCanvas;
	// Managed, so the scrolled window it is added to takes over deleting it.
	sw.add (*Gtk::manage (canvas));
	book.append_page (first);
	book.append_page (sw);
	w.add (book);
	w.show_all ();
	// Showing and hiding take effect partly through queued events, so the state is read after the
	// queue has run dry.
	auto settle = [] () {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration ();
		}
	};
	struct Step {
		const char* what;
		std::function<void ()> act;
		bool mapped;
	} const steps[] = {
		{ "its page shown", [&] { book.set_current_page (1); }, true },
		{ "the other page shown", [&] { book.set_current_page (0); }, false },
		{ "its page again", [&] { book.set_current_page (1); }, true },
		{ "the window hidden", [&] { w.hide (); }, false },
	};
	for (Step const& s : steps) {
		s.act ();
		settle ();
		EXPECT_EQ (s.mapped, canvas->mapped ()) << s.what;
	}
	// Calls through the base class, as items see it, so the answer has to come from the canvas's
	// override and not from the widget's method. The notebook was left on the canvas's page, so
	// showing the window is enough.
	Canvas const& plain = *canvas;
	w.show ();
	settle ();
	EXPECT_TRUE (plain.mapped ()) << "through the canvas's own interface";
}

namespace {

/* what an item heard: its name, the event type and detail, and where */
struct Heard {
	std::string item;
	GdkEventType type;
	// The crossing detail for enter and leave, -1 for other pointer events; the key tests put the
	// key value here and leave the point at (0, 0).
	int detail;
	Duple at;
	bool operator== (Heard const& o) const
	{
		return item == o.item && type == o.type && detail == o.detail && at.x == o.at.x && at.y == o.at.y;
	}
};

std::ostream&
operator<< (std::ostream& o, Heard const& h)
{
	return o << h.item << " " << h.type << " detail " << h.detail << " at " << h.at;
}

} // namespace

TEST_F (CanvasTest, CrossingsReachEveryItemLeftOrEnteredAndEventsCarryCanvasCoordinates)
{
	GtkCanvasViewport* vp = new GtkCanvasViewport;
	Gtk::Window w;
	w.set_default_size (400, 300);
	w.add (*vp);
	GtkCanvas* c = vp->canvas ();
	/* a band that scrolls one way above an area that scrolls both ways */
	ScrollGroup* band = new ScrollGroup (c->root (), ScrollGroup::ScrollsHorizontally);
	ScrollGroup* area =
		new ScrollGroup (c->root (), ScrollGroup::ScrollSensitivity (ScrollGroup::ScrollsHorizontally |
									     ScrollGroup::ScrollsVertically));
	area->set_position (Duple (0, 20));
	c->add_scroller (*band);
	c->add_scroller (*area);
	Rectangle* bar = new Rectangle (band, Rect (0, 0, 1000, 20));
	Container* group = new Container (area);
	Rectangle* back = new Rectangle (group, Rect (0, 0, 1000, 100));
	Container* region = new Container (group);
	Rectangle* body = new Rectangle (region, Rect (100, 0, 200, 100));
	Rectangle* strip = new Rectangle (region, Rect (100, 80, 200, 100));
	std::vector<Heard> heard;
	for (std::pair<Item*, char const*> i : std::vector<std::pair<Item*, char const*>> { { bar, "bar" },
											    { group, "group" },
											    { back, "back" },
											    { region, "region" },
											    { body, "body" },
											    { strip, "strip" } }) {
		// i is captured by value, as the loop variable is gone when events arrive; the list is
		// shared by reference.
		i.first->Event.connect ([&heard, i] (GdkEvent* ev) {
			gdouble x = 0, y = 0;
			gdk_event_get_coords (ev, &x, &y);
			int const detail = (ev->type == GDK_ENTER_NOTIFY || ev->type == GDK_LEAVE_NOTIFY)
						   ? (int) ev->crossing.detail
						   : -1;
			heard.push_back ({ i.second, ev->type, detail, Duple (x, y) });
			// Not consumed, so the event goes on to the parent. That is what lets one motion be
			// heard by an item and then by each group around it.
			return false;
		});
	}
	w.show_all ();
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	c->scroll_to (50, 10);

	auto move = [&] (double x, double y) {
		heard.clear ();
		GdkEvent* ev = gdk_event_new (GDK_MOTION_NOTIFY);
		// gdk_event_free drops a reference on the event's window, so the event needs one of its
		// own; without g_object_ref the canvas's window would lose one per event.
		ev->motion.window = GDK_WINDOW (g_object_ref (c->get_window ()->gobj ()));
		ev->motion.x = x;
		ev->motion.y = y;
		c->event (ev);
		gdk_event_free (ev);
	};
	/* window y 50 is area y 30, canvas y 30 + 10 scrolled + 20 above */
	move (10, 50);
	// Entering goes from the outside in: the group around the item hears the virtual detail, the
	// item itself the plain one. The motion then travels from the item outwards.
	std::vector<Heard> want = {
		{ "group", GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR_VIRTUAL, Duple (60, 60) },
		{ "back", GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR, Duple (60, 60) },
		{ "back", GDK_MOTION_NOTIFY, -1, Duple (60, 60) },
		{ "group", GDK_MOTION_NOTIFY, -1, Duple (60, 60) },
	};
	EXPECT_EQ (want, heard) << "into the background";

	move (70, 50);
	// The group holds both the item left and the one entered, so it hears no crossing, just the
	// motion.
	want = {
		{ "back", GDK_LEAVE_NOTIFY, GDK_NOTIFY_NONLINEAR, Duple (120, 60) },
		{ "region", GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR_VIRTUAL, Duple (120, 60) },
		{ "body", GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR, Duple (120, 60) },
		{ "body", GDK_MOTION_NOTIFY, -1, Duple (120, 60) },
		{ "region", GDK_MOTION_NOTIFY, -1, Duple (120, 60) },
		{ "group", GDK_MOTION_NOTIFY, -1, Duple (120, 60) },
	};
	EXPECT_EQ (want, heard) << "onto the region: the region group hears it too";

	move (70, 95);
	want = {
		{ "body", GDK_LEAVE_NOTIFY, GDK_NOTIFY_NONLINEAR, Duple (120, 105) },
		{ "strip", GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR, Duple (120, 105) },
		{ "strip", GDK_MOTION_NOTIFY, -1, Duple (120, 105) },
		{ "region", GDK_MOTION_NOTIFY, -1, Duple (120, 105) },
		{ "group", GDK_MOTION_NOTIFY, -1, Duple (120, 105) },
	};
	EXPECT_EQ (want, heard) << "within the region: the group hears no crossing";

	/* the area, scrolled up by 10, starts at window y 10 */
	move (10, 5);
	// Leaving goes from the inside out, and up to the group this time, since the band lies outside
	// it. The point is the new one, (10 + 50, 5), with no vertical offset, as the band does not
	// scroll that way.
	want = {
		{ "strip", GDK_LEAVE_NOTIFY, GDK_NOTIFY_NONLINEAR, Duple (60, 5) },
		{ "region", GDK_LEAVE_NOTIFY, GDK_NOTIFY_NONLINEAR_VIRTUAL, Duple (60, 5) },
		{ "group", GDK_LEAVE_NOTIFY, GDK_NOTIFY_NONLINEAR_VIRTUAL, Duple (60, 5) },
		{ "bar", GDK_ENTER_NOTIFY, GDK_NOTIFY_NONLINEAR, Duple (60, 5) },
		{ "bar", GDK_MOTION_NOTIFY, -1, Duple (60, 5) },
	};
	EXPECT_EQ (want, heard) << "up to the band, which scrolls only sideways";

	EXPECT_EQ (Duple (60, 10), c->window_to_canvas (Duple (10, 10)));
	EXPECT_EQ (Duple (10, 10), c->canvas_to_window (Duple (60, 10)));
	// Which offsets apply depends on where the point lies: canvas y 60 belongs to the area, so 10
	// comes off, while y 10 in the line before belongs to the band and stays.
	EXPECT_EQ (Duple (10, 50), c->canvas_to_window (Duple (60, 60)));
	std::vector<Item*> under;
	c->items_at_point (Duple (70, 95), under);
	// Groups are listed with the items they hold, but the root is not.
	EXPECT_EQ ((std::vector<Item*> { strip, body, region, back, group, area }), under)
		<< "uppermost first, each group after what it holds";
	w.remove ();
	delete vp;
}

/* The editor's playhead is a line with a wide head at its top: below the
 * head only the line's own column is picked, so what lies beside it down
 * in the lanes still takes the pointer. */
TEST_F (CanvasTest, ACursorLineIsPickedOnItsLineAndHeadsOnly)
{
	DamageCanvas c;
	Rectangle* under = new Rectangle (c.root (), Rect (0, 0, 100, 200));
	Arrow* cursor = new Arrow (c.root ());
	cursor->set_y1 (200);
	cursor->set_show_head (0, true);
	cursor->set_head_height (0, 9);
	cursor->set_head_width (0, 16);
	// The head now covers x 42 to 58 and y 0 to 9, the line x 49.5 to 50.5. The points in the
	// table lie on either side of these edges.
	cursor->set_x (50);

	struct {
		Duple at;
		Item* want;
		char const* what;
	} const cases[] = {
		{ Duple (50, 100), cursor, "on the line" },
		{ Duple (51, 100), under, "a pixel beside the line, below the head" },
		{ Duple (44, 4), cursor, "in the head, off the line" },
		{ Duple (44, 9), under, "just below the head" },
		{ Duple (59, 4), under, "beside the head" },
	};
	for (auto const& t : cases) {
		EXPECT_EQ (t.want, c.root ()->item_at (t.at)) << t.what;
	}
	cursor->set_show_head (1, true);
	cursor->set_head_height (1, 5);
	cursor->set_head_width (1, 10);
	// The bottom head is 10 wide and 5 high at the end of the line, so it covers x 45 to 55 and y
	// 195 to 200.
	EXPECT_EQ (cursor, c.root ()->item_at (Duple (46, 197))) << "a bottom head counts where it is";
	EXPECT_EQ (under, c.root ()->item_at (Duple (46, 190))) << "and only there";
}

/* Keys reach the item under the pointer and then its parents until one
 * takes them, or the item holding the grab; what no item takes is the
 * widget's. */
TEST_F (CanvasTest, KeysReachTheItemUnderThePointerOrTheGrab)
{
	GtkCanvasViewport* vp = new GtkCanvasViewport;
	Gtk::Window w;
	w.set_default_size (300, 200);
	w.add (*vp);
	GtkCanvas* c = vp->canvas ();
	Container* group = new Container (c->root ());
	Rectangle* marker = new Rectangle (group, Rect (10, 10, 50, 50));
	Rectangle* other = new Rectangle (c->root (), Rect (100, 10, 150, 50));
	std::vector<Heard> heard;
	// Read by the handlers through a reference, so the test can change the group's answer after
	// they are connected.
	bool group_takes = false;
	for (std::pair<Item*, char const*> i : std::vector<std::pair<Item*, char const*>> {
		     { group, "group" }, { marker, "marker" }, { other, "other" } }) {
		i.first->Event.connect ([&heard, &group_takes, i] (GdkEvent* ev) {
			if (ev->type == GDK_KEY_PRESS || ev->type == GDK_KEY_RELEASE) {
				heard.push_back ({ i.second, ev->type, (int) ev->key.keyval, Duple () });
				// The group alone can take a key; the marker and the other rectangle let it pass.
				return std::string (i.second) == "group" && group_takes;
			}
			return false;
		});
	}
	w.show_all ();
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	auto send = [&] (GdkEventType type, double x, double y) {
		GdkEvent* ev = gdk_event_new (type);
		ev->any.window = GDK_WINDOW (g_object_ref (c->get_window ()->gobj ()));
		if (type == GDK_MOTION_NOTIFY) {
			ev->motion.x = x;
			ev->motion.y = y;
		} else {
			// A key event carries no pointer position. Where it goes follows from the last motion
			// sent or from a grab, so x and y are ignored for keys.
			ev->key.keyval = GDK_KEY_Delete;
		}
		bool const taken = c->event (ev);
		gdk_event_free (ev);
		return taken;
	};

	// Tells the canvas that the pointer is over the marker, which the next keys depend on.
	send (GDK_MOTION_NOTIFY, 20, 20);
	heard.clear ();
	EXPECT_FALSE (send (GDK_KEY_RELEASE, 0, 0)) << "nobody took it";
	std::vector<Heard> want = { { "marker", GDK_KEY_RELEASE, GDK_KEY_Delete, Duple () },
				    { "group", GDK_KEY_RELEASE, GDK_KEY_Delete, Duple () } };
	EXPECT_EQ (want, heard) << "the item under the pointer, then its parent";

	group_takes = true;
	heard.clear ();
	EXPECT_TRUE (send (GDK_KEY_PRESS, 0, 0));
	want = { { "marker", GDK_KEY_PRESS, GDK_KEY_Delete, Duple () },
		 { "group", GDK_KEY_PRESS, GDK_KEY_Delete, Duple () } };
	EXPECT_EQ (want, heard) << "a press goes the same way, and the parent took it";

	// The pointer is still over the marker, so a key heard by this rectangle alone must have come
	// through the grab.
	other->grab ();
	heard.clear ();
	send (GDK_KEY_RELEASE, 0, 0);
	want = { { "other", GDK_KEY_RELEASE, GDK_KEY_Delete, Duple () } };
	EXPECT_EQ (want, heard) << "a grab keeps the keys to the grabbing item";
	// Released before the last step, which would otherwise find the keys going to the grabbing
	// item again.
	other->ungrab ();

	send (GDK_MOTION_NOTIFY, 250, 150);
	heard.clear ();
	send (GDK_KEY_RELEASE, 0, 0);
	EXPECT_TRUE (heard.empty ()) << "over no item the keys reach none";
	w.remove ();
	delete vp;
}

/* An item put in the place of the one under the pointer, which went or
 * was hidden, gets the keys at once, as the pointer stands still. */
TEST_F (CanvasTest, KeysReachAnItemThatTookThePlaceOfTheOneUnderThePointer)
{
	GtkCanvasViewport* vp = new GtkCanvasViewport;
	Gtk::Window w;
	w.set_default_size (300, 200);
	w.add (*vp);
	GtkCanvas* c = vp->canvas ();
	std::vector<std::string> heard;
	auto make = [&] (char const* name) {
		Rectangle* r = new Rectangle (c->root (), Rect (10, 10, 50, 50));
		// name is captured as a pointer; it may be, as the test passes string literals, which
		// outlive the handler.
		r->Event.connect ([&heard, name] (GdkEvent* ev) {
			if (ev->type == GDK_KEY_PRESS || ev->type == GDK_KEY_RELEASE) {
				heard.push_back (name);
			}
			return false;
		});
		return r;
	};
	Rectangle* first = make ("first");
	w.show_all ();
	while (Gtk::Main::events_pending ()) {
		Gtk::Main::iteration ();
	}
	int ox = 0, oy = 0;
	c->get_window ()->get_origin (ox, oy);
	// Moves the real pointer, because made-up motion events do not change what the display
	// reports. Warping takes screen coordinates, hence the window's origin plus 20.
	gdk_display_warp_pointer (gdk_display_get_default (), gdk_screen_get_default (), ox + 20, oy + 20);
	Duple p;
	// The warp goes through the display server and takes effect some time later. This polls for up
	// to 2000 rounds of at least a millisecond, then lets the assertion below decide.
	for (int i = 0; i < 2000 && !(c->get_pointer_position (p) && p.x == 20 && p.y == 20); ++i) {
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration ();
		}
		g_usleep (1000);
	}
	ASSERT_EQ (p, Duple (20, 20)) << "the pointer over the item";
	auto send = [&] (GdkEventType type) {
		GdkEvent* ev = gdk_event_new (type);
		ev->any.window = GDK_WINDOW (g_object_ref (c->get_window ()->gobj ()));
		if (type == GDK_MOTION_NOTIFY) {
			ev->motion.x = 20;
			ev->motion.y = 20;
		} else {
			ev->key.keyval = GDK_KEY_Up;
		}
		c->event (ev);
		gdk_event_free (ev);
	};
	// Makes the first item the one under the pointer, so that its deletion later takes away an
	// item the canvas has picked.
	send (GDK_MOTION_NOTIFY);
	send (GDK_KEY_PRESS);
	EXPECT_EQ (heard, (std::vector<std::string> { "first" }));

	// No motion is sent between here and the next key: the canvas has to drop the deleted item and
	// find the new one without being told where the pointer is.
	delete first;
	Rectangle* second = make ("second");
	send (GDK_KEY_PRESS);
	send (GDK_KEY_RELEASE);
	// The list still holds the earlier key for the first item, followed by the press and the
	// release.
	EXPECT_EQ (heard, (std::vector<std::string> { "first", "second", "second" })) << "after the item went";

	heard.clear ();
	// The second item still exists in the same place, so the key must pass it by because it is
	// hidden and not because it is gone.
	second->hide ();
	make ("third");
	send (GDK_KEY_PRESS);
	EXPECT_EQ (heard, (std::vector<std::string> { "third" })) << "after the item was hidden";
	w.remove ();
	delete vp;
}

/* A flag's box grows with its text and sits at the top of its pole, or
 * at the bottom when inverted; a point on the box or the pole picks the
 * flag or a part of it, whose events the flag then gets. */
TEST_F (CanvasTest, AFlagsBoxHoldsItsTextOnItsPole)
{
	DamageCanvas c;
	Flag* plain = new Flag (c.root (), 60, 0x000000ff, 0xffffffff, Duple (100, 1));
	Flag* inverted = new Flag (c.root (), 60, 0x000000ff, 0xffffffff, Duple (300, 1), true);
	for (Flag* f : { plain, inverted }) {
		SCOPED_TRACE (f->inverted () ? "inverted" : "plain");
		f->set_text ("Grand Piano");
		const Coord w = f->width ();
		EXPECT_GT (w, 30) << "the box holds the text";
		EXPECT_EQ ("Grand Piano", f->text ());
		// The longer text came first, so the box has to give up width as well as gain it.
		f->set_text ("P");
		EXPECT_LT (f->width (), w) << "and shrinks with it";
		const Rect bb = f->bounding_box ();
		// Bounds instead of exact values, as outlines may reach a little past the pole's ends.
		EXPECT_LE (bb.y0, 0);
		EXPECT_GE (bb.y1, 60) << "the pole is as tall as the flag";

		const Duple near_top (f->position ().x + 2, f->position ().y + 3);
		const Duple near_bottom (f->position ().x + 2, f->position ().y + 57);
		for (Duple const& p : { near_top, near_bottom }) {
			// The box is at one end and the other end has just the pole beside the point, so the
			// pick may be a part or the flag as a container. Either counts, since a part's
			// unconsumed events go to its parent.
			Item* got = c.root ()->item_at (p);
			ASSERT_TRUE (got);
			EXPECT_TRUE (got == f || got->parent () == f) << "the flag's events";
		}
		Image img (400, 70);
		c.root ()->render (Rect (0, 0, 400, 70), img.ctx);
		// One pixel right of the pole, so the colour read is the box's fill and not the line. The
		// root is rendered without a background, and 0 means nothing was drawn.
		const int x = (int) f->position ().x + 1;
		EXPECT_EQ (f->inverted () ? 0u : 0xffffffffu, img.px (x, 4)) << "the box at the top";
		EXPECT_EQ (f->inverted () ? 0xffffffffu : 0u, img.px (x, 58)) << "or at the bottom";

		f->set_height (30);
		EXPECT_GE (f->bounding_box ().y1, 30);
		EXPECT_LT (f->bounding_box ().y1, 31) << "a lower flag";
	}
}

/* A note's velocity bar runs along its inside from the left for the
 * velocity's share of the inner width, in the outline colour, and only
 * while bars are switched on; a note with no inside shows none. */
TEST_F (CanvasTest, NotesShowTheirVelocityAsABarWhileBarsAreOn)
{
	uint32_t const fill = 0x2040a0ff, outline = 0xe0c020ff;
	/* ARGB in memory */
	uint32_t const fill_px = 0xff2040a0u, bar_px = 0xffe0c020u;
	struct {
		char const* what;
		bool bars;
		double velocity;
		Coord height;
		int bar; /* columns of bar */
	} const cases[] = {
		{ "half", true, 0.5, 10, 20 },
		{ "full", true, 1.0, 10, 40 },
		{ "above 1 is full", true, 3.0, 10, 40 },
		{ "none at 0", true, 0.0, 10, 0 },
		{ "a quarter", true, 30.0 / 120, 10, 10 },
		{ "no inside: none", true, 0.5, 2, 0 },
		{ "bars off", false, 1.0, 10, 0 },
	};
	for (auto const& t : cases) {
		SCOPED_TRACE (t.what);
		DamageCanvas c;
		/* 42 wide: 40 inside a one-pixel outline */
		Note* n = new Note (c.root (), Rect (0, 0, 42, t.height));
		n->set_fill_color (fill);
		n->set_outline_color (outline);
		n->set_velocity (t.velocity);
		Image img (50, 12), plain (50, 12);
		// The switch is one static flag for all notes, so the same note can be drawn with and
		// without its bar. What differs between the two pictures is the bar itself.
		Note::set_show_velocity_bars (t.bars);
		c.root ()->render (Rect (0, 0, 50, 12), img.ctx);
		Note::set_show_velocity_bars (false);
		c.root ()->render (Rect (0, 0, 50, 12), plain.ctx);
		int differ = 0, as_bar = 0;
		for (int y = 0; y < 12; ++y) {
			for (int x = 0; x < 50; ++x) {
				differ += img.px (x, y) != plain.px (x, y);
				// Counts the changed pixels that have the bar's colour. If this equals the number
				// of changed ones, no pixel changed to anything else.
				as_bar += img.px (x, y) != plain.px (x, y) && img.px (x, y) == bar_px;
			}
		}
		// The outline takes one row at the top and one at the bottom: a height of 10 leaves 8
		// rows, so half velocity changes 20 * 8 = 160 pixels, and a height of 2 leaves none.
		int const inside = std::max (0, (int) t.height - 2);
		EXPECT_EQ (t.bar * inside, differ) << "the bar is all that changes";
		EXPECT_EQ (differ, as_bar) << "in the outline's colour";
		if (t.bar > 0) {
			int const y = (int) (t.height / 2);
			EXPECT_EQ (bar_px, img.px (1, y)) << "from the inner left edge";
			// Columns 1 to 40 are the inside, so column 40 is its last and has the bar's colour at
			// full velocity alone.
			EXPECT_EQ (t.bar == 40 ? bar_px : fill_px, img.px (40, y)) << "to its share of the width";
		}
	}

	/* a new velocity redraws the note only while bars show */
	for (bool bars : { true, false }) {
		Note::set_show_velocity_bars (bars);
		DamageCanvas c;
		Note* n = new Note (c.root (), Rect (0, 0, 42, 10));
		// Creating the note may have asked for redraws of its own, which must not count for the
		// new velocity.
		c.damage.clear ();
		n->set_velocity (0.25);
		EXPECT_EQ (bars, !c.damage.empty ()) << bars;
		c.damage.clear ();
		n->set_velocity (0.25);
		EXPECT_TRUE (c.damage.empty ()) << "the same velocity again";
	}
	// The switch outlives the test, so it is turned off again for tests that run later in the same
	// process.
	Note::set_show_velocity_bars (false);
}
