/* The editor's mouse in a running program on a session of twelve tracks,
 * driven with the real pointer and keyboard (xdotool): the wheel scrolls
 * the lanes, zooms over the rulers and with its modifier over the lanes,
 * steps a lane's height; the mouse-mode keys change the mode and the
 * pointer's shape over a lane; a click on a region selects it as one
 * selection step; Escape clears the selection. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gdk/gdk.h>
#include <gtkmm/main.h>

#include "controls/prompter.h"
#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_list.h"
#include "sorrel/playlist.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "tableau/canvas.h"
#include "tableau/poly_line.h"
#include "tableau/rectangle.h"
#include "tableau/text.h"

#include "config/ui_configuration.h"
#include "editor/canvas_cursor.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor.h"
#include "editor/editor_history.h"
#include "editor/pointer_dispatch.h"
#include "editor/selection_rules.h"
#include "editor/visual_change_queue.h"
#include "lanes/audio_region_view.h"
#include "lanes/automation_line.h"
#include "lanes/region_gain_line.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/verbose_cursor.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/pointer_event.h"
#include "tests/wav_file.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

class EditorMouseTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline boost::shared_ptr<SORREL::Region> region;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-editor-mouse-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		SORREL::Session* s = ui->session ();
		ASSERT_TRUE (s);
		ASSERT_EQ (12u, s->routes ().new_audio_track (1, 2, nullptr, 12, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 96000);
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		region = SORREL::AudioRegion::create (*s, sl, "tone", 0, 48000);
		boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Track 1"))
			->playlist ()
			->add_region (region, 48000);
	}

	static void TearDownTestSuite ()
	{
		region.reset ();
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 700);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		only_the_main_window ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		ed->set_mouse_mode (MouseObject, true);
		ed->reset_y_origin (0);
		ed->reset_zoom (480);
		ed->reset_x_origin (0);
		settle ();
		ed->get_selection ().clear ();
		run_pending ();
	}

	void settle ()
	{
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
	}

	/* the pointer to a window point of the canvas */
	void pointer_to (double x, double y)
	{
		pointer_at (*ed->track_canvas (), (int) x, (int) y);
		ASSERT_TRUE (run_until ([&] {
			samplepos_t w;
			return ed->mouse_sample (w);
		}));
		run_pending ();
	}

	RouteTimeAxisView* lane (std::string const& name) const
	{
		return ed->rtav_from_route (s->routes ().route_by_name (name));
	}

	/* a window point inside a lane's background, clear of its regions */
	SorrelCanvas::Duple in_lane (std::string const& name, double x = 600) const
	{
		RouteTimeAxisView* l = lane (name);
		SorrelCanvas::Duple const top = l->canvas_display ()->item_to_window (SorrelCanvas::Duple (0, 0));
		return SorrelCanvas::Duple (x, top.y + l->current_height () / 2.0);
	}

	GdkCursorType canvas_cursor () const
	{
		GdkCursor* c = gdk_window_get_cursor (ed->track_canvas ()->get_window ()->gobj ());
		return c ? gdk_cursor_get_cursor_type (c) : GDK_CURSOR_IS_PIXMAP;
	}
};

} // namespace

TEST_F (EditorMouseTest, TheWheelScrollsTheLanesAndZooms)
{
	SorrelCanvas::Duple const p = in_lane ("Track 2");
	pointer_to (p.x, p.y);
	double const lane_height = lane ("Track 2")->y_position () - lane ("Track 1")->y_position ();
	ASSERT_GT (lane_height, 0);

	/* down a lane and back */
	xdo_step ("click 5");
	ASSERT_TRUE (run_until ([&] { return ed->get_y_origin () > 0; })) << "a wheel step down scrolls the lanes";
	settle ();
	EXPECT_DOUBLE_EQ (lane ("Track 2")->y_position (), ed->get_y_origin ()) << "by one lane";
	xdo_step ("click 4");
	ASSERT_TRUE (run_until ([&] { return ed->get_y_origin () == 0; })) << "and up again";

	/* the zoom modifier over the lanes, and the plain wheel over the rulers */
	struct {
		char const* keys;
		bool over_rulers;
		int button;
		int64_t want;
	} const steps[] = {
		{ "ctrl", false, 4, 240 },
		{ "ctrl", false, 5, 480 },
		{ 0, true, 5, 960 },
		{ 0, true, 4, 480 },
	};
	for (auto const& st : steps) {
		SCOPED_TRACE (std::string (st.over_rulers ? "rulers " : "lanes ") + std::to_string (st.button));
		if (st.over_rulers) {
			pointer_to (600, Editor::timebar_height / 2);
		} else {
			pointer_to (p.x, p.y);
		}
		if (st.keys) {
			xdo_step (std::string ("keydown ") + st.keys + " click " + std::to_string (st.button) +
				  " keyup " + st.keys);
		} else {
			xdo_step ("click " + std::to_string (st.button));
		}
		ASSERT_TRUE (run_until ([&] { return ed->get_current_zoom () == st.want; }))
			<< "zoom " << ed->get_current_zoom () << ", wanted " << st.want;
		settle ();
	}
	EXPECT_DOUBLE_EQ (0, ed->get_y_origin ()) << "zooming leaves the lanes where they were";
}

/* The wheel scrolls the lanes down to the last lane's foot at the canvas's
 * foot, no further: the master's header shows whole there, drawn, and a
 * later change of the lanes leaves the view where it is. */
TEST_F (EditorMouseTest, TheWheelStopsAtTheLastLane)
{
	SorrelCanvas::Duple const p = in_lane ("Track 3");
	pointer_to (p.x, p.y);
	RouteTimeAxisView* master = ed->rtav_from_route (s->routes ().master_out ());
	ASSERT_TRUE (master);
	for (int i = 0; i < 30; ++i) {
		xdo_step ("click 5");
	}
	settle ();
	Gtk::Adjustment const& v = ed->vertical_adjustment ();
	EXPECT_GT (v.get_value (), 0);
	EXPECT_LE (v.get_value (), v.get_upper () - v.get_page_size ()) << "not past the last page";
	EXPECT_NEAR (master->y_position () + master->current_height (), v.get_value () + v.get_page_size (), 1)
		<< "the last lane's foot at the view's foot";

	/* its header whole in the header column, and drawn there */
	Gtk::Widget& header = master->controls_event_box ();
	Gtk::Widget& top = *header.get_toplevel ();
	Glib::RefPtr<Gdk::Pixbuf> pic;
	PixelBox const h = grab_face (header, pic);
	PixelBox const canvas = box_in (*ed->track_canvas (), top);
	EXPECT_LE (h.y1, canvas.y1 + 1) << "the header ends with the canvas";
	EXPECT_EQ (header.get_allocation ().get_height (), h.y1 - h.y0) << "whole";
	EXPECT_GT (colours_in (pic, h), 20u) << "the master's header is drawn";

	/* a lane changes: the view stays */
	double const at = v.get_value ();
	TimeAxisView* first = lane ("Track 1");
	uint32_t const height = first->current_height ();
	first->set_height (height + 20);
	settle ();
	EXPECT_DOUBLE_EQ (at, v.get_value ()) << "the view did not jump";
	first->set_height (height);
	settle ();
}

TEST_F (EditorMouseTest, TheVerticalZoomModifierStepsTheLaneUnderThePointer)
{
	SorrelCanvas::Duple const p = in_lane ("Track 3");
	pointer_to (p.x, p.y);
	uint32_t const before = lane ("Track 3")->current_height ();
	uint32_t const other = lane ("Track 4")->current_height ();
	xdo_step ("keydown alt click 4 keyup alt");
	ASSERT_TRUE (run_until ([&] { return lane ("Track 3")->current_height () != before; }));
	EXPECT_GT (lane ("Track 3")->current_height (), before) << "up makes it taller";
	EXPECT_EQ (other, lane ("Track 4")->current_height ()) << "only that lane";
	EXPECT_EQ (lane ("Track 3"), ed->pointer ().stepping_lane ()) << "a run of steps keeps to it";
	/* any motion ends the run */
	pointer_to (p.x + 20, p.y);
	EXPECT_FALSE (ed->pointer ().stepping_lane ());
	lane ("Track 3")->set_height (before);
}

TEST_F (EditorMouseTest, TheModeKeysChangeTheModeAndThePointerOverALane)
{
	SorrelCanvas::Duple const p = in_lane ("Track 2");
	pointer_to (p.x, p.y);
	ASSERT_TRUE (run_until ([&] { return canvas_cursor () == GDK_HAND2; }))
		<< "object mode grabs over a lane: " << canvas_cursor ();
	struct {
		char const* key;
		MouseMode mode;
		GdkCursorType cursor;
	} const keys[] = {
		{ "r", MouseRange, GDK_XTERM }, { "c", MouseCut, GDK_X_CURSOR }, { "t", MouseTimeFX, GDK_SIZING },
		{ "d", MouseDraw, GDK_PENCIL }, { "g", MouseObject, GDK_HAND2 },
	};
	for (auto const& k : keys) {
		SCOPED_TRACE (k.key);
		xdo_step (std::string ("key ") + k.key);
		ASSERT_TRUE (run_until ([&] { return ed->current_mouse_mode () == k.mode; }))
			<< "mode " << ed->current_mouse_mode ();
		ASSERT_TRUE (run_until ([&] { return canvas_cursor () == k.cursor; })) << "cursor " << canvas_cursor ();
		if (k.mode == MouseCut) {
			screenshot ("editor-cut-mode");
		}
	}
	/* leaving the lane takes its cursor away again: the default grabber */
	pointer_to (600, Editor::timebar_height / 2);
	EXPECT_EQ (1u, ed->canvas_cursor ().enter_stack ().size ()) << "the ruler's own";
}

TEST_F (EditorMouseTest, AClickOnARegionSelectsItAndEscapeClearsIt)
{
	StreamView* view = lane ("Track 1")->view ();
	ASSERT_TRUE (run_until ([&] { return view->find_view (region) != 0; }));
	RegionView* rv = view->find_view (region);
	double const width = region->length () / (double) ed->get_current_zoom ();
	SorrelCanvas::Duple const at =
		rv->get_canvas_group ()->item_to_window (SorrelCanvas::Duple (width / 2, rv->height () * 0.75));
	pointer_to (at.x, at.y);
	ASSERT_EQ (rv, ed->pointer ().entered_regionview ()) << "the pointer is over the region";
	unsigned const steps = ed->edit_history ().selection_op_history_length ();

	xdo_step ("click 1");
	ASSERT_TRUE (run_until ([&] { return ed->get_selection ().selected (rv); })) << "the click selected it";
	EXPECT_EQ (1u, ed->get_selection ().regions.size ());
	EXPECT_EQ (rv, ed->pointer ().clicked_regionview ());
	EXPECT_EQ (steps + 1, ed->edit_history ().selection_op_history_length ()) << "as one selection step";
	screenshot ("editor-region-selected");

	/* in range mode the same click selects no region; with "follow-edits"
	 * on it puts the playhead where it pressed */
	ed->get_selection ().clear ();
	ed->set_mouse_mode (MouseRange);
	UIConfiguration::instance ().set_follow_edits (true);
	samplepos_t w;
	ASSERT_TRUE (ed->mouse_sample (w));
	xdo_step ("click 1");
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == w; }))
		<< s->transport ().transport_sample () << " " << w;
	UIConfiguration::instance ().set_follow_edits (false);
	EXPECT_FALSE (ed->get_selection ().selected (rv));
	ed->set_mouse_mode (MouseObject);

	/* off the playhead that moved there, and not a double click */
	pointer_to (at.x + 10, at.y);
	xdo_step ("click 1");
	ASSERT_TRUE (run_until ([&] { return ed->get_selection ().selected (rv); }));
	xdo_step ("key Escape");
	ASSERT_TRUE (run_until ([&] { return ed->get_selection ().regions.empty (); })) << "Escape clears it";
}

/* An edit click (Primary, button 3) on a region's name asks for a new
 * name; blank answers leave the name as it was. */
TEST_F (EditorMouseTest, AnEditClickOnARegionsNameRenamesIt)
{
	StreamView* view = lane ("Track 1")->view ();
	ASSERT_TRUE (run_until ([&] { return view->find_view (region) != 0; }));
	RegionView* rv = view->find_view (region);
	ASSERT_TRUE (rv->get_name_text () && rv->get_name_text ()->visible ());
	std::string const old_name = region->name ();

	struct Case {
		char const* typed;
		std::string want;
	} const cases[] = { { "   ", old_name }, { "  chorus ", "chorus" } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.typed);
		std::string const typed = c.typed;
		Answers a { { { false, Gtk::RESPONSE_ACCEPT, [typed] (GtkWidget* d) {
				       SorrelWidgets::Prompter* p =
					       dynamic_cast<SorrelWidgets::Prompter*> (Glib::wrap (GTK_WINDOW (d)));
				       if (p) {
					       p->entry ().set_text (typed);
				       }
			       } } } };
		a.start ();
		GdkEvent e {};
		e.type = GDK_BUTTON_PRESS;
		e.button.button = 3;
		e.button.state = Guikit::Keyboard::PrimaryModifier;
		rv->get_name_text ()->Event (&e);
		e.type = GDK_BUTTON_RELEASE;
		rv->get_name_text ()->Event (&e);
		ASSERT_EQ (1u, a.texts.size ());
		EXPECT_NE (std::string::npos, a.texts[0].find ("Name for region:")) << a.texts[0];
		EXPECT_NE (std::string::npos, a.texts[0].find ("Rename")) << a.texts[0];
		EXPECT_EQ (c.want, region->name ());
	}
	region->set_name (old_name);
}

/* A change of mouse mode drops the parts of the selection the new mode
 * does not edit: the time ranges in object mode, the lines with the
 * other objects in range mode and in the stretch and internal edit
 * modes. */
TEST_F (EditorMouseTest, AModeChangeDropsWhatTheModeDoesNotEdit)
{
	Selection& sel = ed->get_selection ();
	auto const envelope = boost::dynamic_pointer_cast<SORREL::AudioRegion> (region)->envelope ();
	struct Case {
		MouseMode mode;
		bool keeps_time;
		bool keeps_lines;
	} const cases[] = {
		{ MouseObject, false, true }, { MouseRange, true, false },    { MouseTimeFX, false, false },
		{ MouseDraw, true, true },    { MouseContent, false, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.mode);
		ed->set_mouse_mode (c.mode == MouseObject ? MouseRange : MouseObject, true);
		sel.clear ();
		sel.set (48000, 96000);
		sel.lines.push_back (envelope);
		ed->set_mouse_mode (c.mode, true);
		EXPECT_EQ (c.keeps_time, !sel.time.empty ());
		EXPECT_EQ (c.keeps_lines, !sel.lines.empty ());
	}
	sel.clear ();
	ed->set_mouse_mode (MouseObject, true);
}

/* Clicks on a region's gain points and line through the editor's press
 * and release: a plain click makes a point the only selected one (at the
 * release when others were selected with it), a Primary click toggles it
 * (on the press when it selects, on the release when it deselects), an
 * add keeps the others; a press on the line selects the points either
 * side of it. In Draw mode the line shows that the pointer is on it, and
 * a point shows its value. */
TEST_F (EditorMouseTest, ClicksOnGainPointsAndLinesSelectThem)
{
	auto const track = boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name ("Track 2"));
	auto const r = boost::dynamic_pointer_cast<SORREL::AudioRegion> (SORREL::RegionFactory::create (region, true));
	track->playlist ()->add_region (r, 48000);
	for (samplepos_t at : { 12000, 24000, 36000 }) {
		r->envelope ()->editor_add (at, 1.0, false);
	}
	ed->set_mouse_mode (MouseDraw, true);
	AudioRegionView* rv = 0;
	ASSERT_TRUE (run_until ([&] {
		rv = dynamic_cast<AudioRegionView*> (lane ("Track 2")->view ()->find_view (r));
		return rv && rv->get_gain_line () && rv->get_gain_line ()->npoints () == 5;
	}));
	AutomationLine& line = *rv->get_gain_line ();
	Selection& sel = ed->get_selection ();
	unsigned const ctrl = Guikit::Keyboard::PrimaryModifier;

	auto selected = [&] {
		std::set<uint32_t> v;
		for (ControlPoint* p : sel.points) {
			v.insert (p->view_index ());
		}
		return v;
	};
	auto where = [&] (uint32_t n) {
		ControlPoint* p = line.nth (n);
		return line.canvas_group ().item_to_window (SorrelCanvas::Duple (p->get_x (), p->get_y ()));
	};

	struct Click {
		char const* what;
		std::set<uint32_t> before;
		uint32_t point;
		unsigned state;
		std::set<uint32_t> after_press;
		std::set<uint32_t> after_release;
	} const clicks[] = {
		{ "set on an unselected point", { 1 }, 2, 0, { 2 }, { 2 } },
		{ "set on one of two selected", { 1, 2 }, 2, 0, { 1, 2 }, { 2 } },
		{ "set on the only selected", { 2 }, 2, 0, { 2 }, { 2 } },
		{ "toggle on", { 1 }, 2, ctrl, { 1, 2 }, { 1, 2 } },
		{ "toggle off", { 1, 2 }, 2, ctrl, { 1, 2 }, { 1 } },
	};
	for (Click const& c : clicks) {
		SCOPED_TRACE (c.what);
		sel.clear_points ();
		for (uint32_t n : c.before) {
			sel.add (line.nth (n));
		}
		SorrelCanvas::Item* item = line.nth (c.point)->item ();
		GdkEvent press = pointer_event (GDK_BUTTON_PRESS, where (c.point), c.state);
		item->Event (&press);
		EXPECT_EQ (c.after_press, selected ()) << "after the press";
		GdkEvent release = pointer_event (GDK_BUTTON_RELEASE, where (c.point), c.state | GDK_BUTTON1_MASK);
		item->Event (&release);
		run_pending ();
		EXPECT_EQ (c.after_release, selected ()) << "after the release";
		EXPECT_FALSE (ed->drag_active ());
	}

	/* an add on the press, nothing on the release */
	EXPECT_EQ (line.nth (2), ed->pointer ().clicked_control_point ());
	sel.clear_points ();
	sel.add (line.nth (1));
	EXPECT_TRUE (ed->selection_rules ().set_selected_control_point_from_click (true, Selection::Add));
	EXPECT_FALSE (ed->selection_rules ().set_selected_control_point_from_click (false, Selection::Add));
	EXPECT_FALSE (ed->selection_rules ().set_selected_control_point_from_click (true, Selection::Extend));
	EXPECT_EQ ((std::set<uint32_t> { 1, 2 }), selected ());
	/* a toggle release whose press was no toggle takes nothing out, as for regions */
	EXPECT_FALSE (ed->selection_rules ().set_selected_control_point_from_click (true, Selection::Set));
	EXPECT_FALSE (ed->selection_rules ().set_selected_control_point_from_click (false, Selection::Toggle));
	EXPECT_EQ ((std::set<uint32_t> { 1, 2 }), selected ());

	/* between the third and the fourth point: those two */
	sel.clear_points ();
	SorrelCanvas::Duple const mid ((where (2).x + where (3).x) / 2, where (2).y);
	GdkEvent press = pointer_event (GDK_BUTTON_PRESS, mid, 0);
	line.line_item ().Event (&press);
	EXPECT_EQ ((std::set<uint32_t> { 2, 3 }), selected ());
	ed->drags ()->abort ();
	screenshot ("editor-gain-points-selected");

	/* the pointer on the line and on a point */
	SorrelCanvas::PolyLine& li = line.line_item ();
	uint32_t const own = li.outline_color ();
	GdkEvent e {};
	e.type = GDK_ENTER_NOTIFY;
	li.Event (&e);
	EXPECT_EQ (UIConfiguration::instance ().color ("entered gain line"), li.outline_color ());
	e.type = GDK_LEAVE_NOTIFY;
	li.Event (&e);
	EXPECT_EQ (own, li.outline_color ());
	e.type = GDK_ENTER_NOTIFY;
	line.nth (1)->item ()->Event (&e);
	EXPECT_TRUE (ed->verbose_cursor ()->visible ());
	e.type = GDK_LEAVE_NOTIFY;
	line.nth (1)->item ()->Event (&e);
	EXPECT_FALSE (ed->verbose_cursor ()->visible ());

	sel.clear ();
	track->playlist ()->remove_region (r);
	ed->set_mouse_mode (MouseObject, true);
}
