/* The gain envelope line of audio region views in the running program:
 * when it shows, points added with a click on the line, dragged and
 * removed through the editor's own press dispatch, each one undo step that
 * also switches the envelope on; the ends that keep their times and stay;
 * a point's value typed in the control point dialog, and dropped when the
 * point went while the dialog ran; points' session times; the point's
 * context menu. */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <list>
#include <memory>

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_list.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/poly_line.h"
#include "tableau/rectangle.h"

#include "config/ui_configuration.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor_context_menus.h"
#include "editor/ops/control_points.h"
#include "editor/visual_change_queue.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_streamview.h"
#include "lanes/audio_time_axis.h"
#include "lanes/control_point_dialog.h"
#include "lanes/point_selection.h"
#include "lanes/region_gain_line.h"
#include "lanes/selection.h"
#include "tests/pointer_event.h"
#include "tests/track_editor_fixture.h"
#include "tests/wav_file.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;
using namespace SorrelCanvas;

namespace {

class GainLineTest : public TrackEditorFixture
{
protected:
	boost::shared_ptr<SORREL::AudioRegion> r;
	AudioRegionView* rv = nullptr;

	static void SetUpTestSuite () { start_suite ("/tmp/mz-gain-XXXXXX", "Gain"); }

	void SetUp () override
	{
		show_editor (Editing::MouseDraw);
		if (HasFatalFailure ()) {
			return;
		}
		UIConfiguration::instance ().set_show_region_gain (false);
		ed->reset_zoom (48);
		ed->reset_x_origin (0);
		ed->reset_y_origin (0);
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();

		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		r = SORREL::AudioRegion::create (*s, SORREL::Region::SourceList (srcs.begin (), srcs.end ()), "gained",
						 0, 48000);
		track->playlist ()->add_region (r, 4800);
		ASSERT_TRUE (run_until ([&] {
			AudioTimeAxisView* l = dynamic_cast<AudioTimeAxisView*> (ed->rtav_from_route (track));
			return l && l->audio_view () &&
			       (rv = dynamic_cast<AudioRegionView*> (l->audio_view ()->find_view (r)));
		}));
		ASSERT_TRUE (rv->get_gain_line ());
		ASSERT_FALSE (r->envelope_active ());
	}

	AudioRegionGainLine& line () const { return *rv->get_gain_line (); }

	/* the canvas point (as item events carry them) of a place on the line:
	 * a sample of the region and a height (fraction) on the line */
	Duple at (samplepos_t offset, double fraction) const
	{
		return ed->track_canvas ()->window_to_canvas (line ().canvas_group ().item_to_window (
			Duple (ed->sample_to_pixel_unrounded (offset), (1.0 - fraction) * line ().height ())));
	}

	std::vector<std::pair<double, double>> points () const
	{
		std::vector<std::pair<double, double>> v;
		for (Tessera::ControlEvent const* e : r->envelope ()->events ()) {
			v.push_back ({ e->when, e->value });
		}
		return v;
	}

	/* press on an item, move in steps to a window point and release */
	void drag (Item* item, Duple from, Duple to)
	{
		GdkEvent p = pointer_event (GDK_BUTTON_PRESS, from, 0);
		item->Event (&p);
		ASSERT_TRUE (ed->drag_active ()) << "the press started a drag";
		for (int i = 1; i <= 4; ++i) {
			Duple const m (from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
			GdkEvent e = pointer_event (GDK_MOTION_NOTIFY, m, GDK_BUTTON1_MASK);
			ed->drags ()->motion_handler (&e, false);
			run_pending ();
		}
		GdkEvent e = pointer_event (GDK_BUTTON_RELEASE, to, GDK_BUTTON1_MASK);
		ed->drags ()->end_grab (&e);
		run_pending ();
	}

	/* a press and release without movement on an item */
	void click (Item* item, Duple where)
	{
		GdkEvent p = pointer_event (GDK_BUTTON_PRESS, where, 0);
		item->Event (&p);
		GdkEvent e = pointer_event (GDK_BUTTON_RELEASE, where, GDK_BUTTON1_MASK);
		ed->drags ()->end_grab (&e);
		run_pending ();
	}

	static void undo ()
	{
		ActionManager::get_action ("Editor", "undo")->activate ();
		run_pending ();
	}
};

} // namespace

/* The line shows with its points in Draw and internal edit modes, as a
 * plain line in Range mode or with "show-region-gain", and not at all
 * otherwise; it is drawn in the inactive colour until the envelope is on. */
TEST_F (GainLineTest, TheLineShowsByMouseModeAndOption)
{
	struct Case {
		Editing::MouseMode mode;
		bool option;
		int aspects;
	} const cases[] = {
		{ Editing::MouseDraw, false, AutomationLine::Line | AutomationLine::ControlPoints },
		{ Editing::MouseContent, false, AutomationLine::Line | AutomationLine::ControlPoints },
		{ Editing::MouseRange, false, AutomationLine::Line },
		{ Editing::MouseObject, true, AutomationLine::Line },
		{ Editing::MouseObject, false, 0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.mode) + (c.option ? " with the option" : ""));
		UIConfiguration::instance ().set_show_region_gain (c.option);
		ed->set_mouse_mode (c.mode, true);
		run_pending ();
		EXPECT_EQ (c.aspects, (int) line ().visibility ());
		EXPECT_EQ (c.aspects != 0, line ().line_item ().visible ());
	}
	UIConfiguration::instance ().set_show_region_gain (false);

	ASSERT_EQ (2u, line ().npoints ()) << "the envelope's two ends";
	EXPECT_EQ (ControlPoint::Start, line ().nth (0)->shape ());
	EXPECT_EQ (ControlPoint::End, line ().nth (1)->shape ());
	EXPECT_FALSE (line ().nth (0)->can_slide ());
	EXPECT_FALSE (line ().nth (1)->can_slide ());
	uint32_t const inactive = line ().get_line_color ();
	r->set_envelope_active (true);
	run_pending ();
	EXPECT_EQ (UIConfiguration::instance ().color ("gain line"), line ().get_line_color ());
	EXPECT_NE (inactive, line ().get_line_color ());
}

/* A click on the line adds a point at its height there, selected, and
 * switches the envelope on: one undo step takes both back. A vertical
 * drag of the line then moves the segment under the pointer. */
TEST_F (GainLineTest, AClickOnTheLineAddsAPointAndSwitchesTheEnvelopeOn)
{
	/* with the editor scrolled, so that window and canvas differ */
	ed->reset_x_origin (2400);
	ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
	run_pending ();
	double const unity = 1.0 - line ().nth (0)->get_y () / line ().height ();
	click (&line ().line_item (), at (24000, unity));
	ASSERT_EQ (3u, r->envelope ()->size ());
	EXPECT_NEAR (24000, points ()[1].first, 48);
	EXPECT_NEAR (1.0, points ()[1].second, 0.02);
	EXPECT_TRUE (r->envelope_active ());
	EXPECT_EQ (1u, ed->get_selection ().points.size ());
	EXPECT_EQ ("add gain control point", s->undo ().next_undo ());
	/* the step, saved and read back, still finds the envelope through its line */
	ASSERT_EQ (0, s->state ().save_state ());
	ASSERT_EQ (0, s->undo ().restore_history (""));
	EXPECT_EQ ("add gain control point", s->undo ().next_undo ());
	UIConfiguration const& c (UIConfiguration::instance ());
	EXPECT_EQ (c.color ("gain line"), line ().get_line_color ())
		<< "the line rebuilt with a selected point still shows the envelope on";
	screenshot ("gain-line-point");

	undo ();
	EXPECT_EQ (2u, r->envelope ()->size ());
	EXPECT_FALSE (r->envelope_active ()) << "the undo switched the envelope off again";
	EXPECT_EQ (c.color_mod ("gain line inactive", "gain line inactive"), line ().get_line_color ());

	/* the segment between the two ends, down by a quarter of the line */
	drag (&line ().line_item (), at (24000, unity), at (24000, unity - 0.25));
	std::vector<std::pair<double, double>> const p = points ();
	ASSERT_EQ (2u, p.size ());
	EXPECT_LT (p[0].second, 0.9);
	EXPECT_NEAR (p[0].second, p[1].second, 1e-6) << "both ends moved alike";
	EXPECT_EQ ("automation range move", s->undo ().next_undo ());
}

/* Dragging a point of an inactive envelope leaves the envelope on, and the
 * undo restores the region as it was, envelope off; the envelope's last
 * point keeps its time whatever the pointer does sideways. */
TEST_F (GainLineTest, DraggingAPointSwitchesTheEnvelopeOnAndUndoTakesItBack)
{
	r->envelope ()->editor_add (24000, 1.0, false);
	ASSERT_TRUE (run_until ([&] { return line ().npoints () == 3; }));
	ControlPoint* mid = line ().nth (1);
	drag (mid->item (), at (24000, 1.0 - mid->get_y () / line ().height ()),
	      at (12000, 1.0 - mid->get_y () / line ().height () - 0.3));
	std::vector<std::pair<double, double>> p = points ();
	ASSERT_EQ (3u, p.size ());
	EXPECT_NEAR (12000, p[1].first, 96);
	EXPECT_LT (p[1].second, 0.5);
	EXPECT_TRUE (r->envelope_active ());
	EXPECT_EQ ("automation event move", s->undo ().next_undo ());

	undo ();
	p = points ();
	EXPECT_NEAR (24000, p[1].first, 1);
	EXPECT_NEAR (1.0, p[1].second, 1e-6);
	EXPECT_FALSE (r->envelope_active ());

	ASSERT_TRUE (run_until ([&] { return line ().npoints () == 3; }));
	ControlPoint* last = line ().nth (2);
	double const f = 1.0 - last->get_y () / line ().height ();
	drag (last->item (), at (48000, f), at (30000, f - 0.2));
	p = points ();
	EXPECT_EQ (48000, p.back ().first) << "the end kept its time";
	EXPECT_LT (p.back ().second, 0.9);
}

/* A point's session time counts from the region's position, also after
 * the region moved: for its place, the points' range and a search by
 * time. */
TEST_F (GainLineTest, APointsSessionTimeCountsFromTheRegionsPosition)
{
	r->envelope ()->editor_add (24000, 0.5, false);
	ASSERT_TRUE (run_until ([&] { return line ().npoints () == 3; }));
	for (samplepos_t pos : { (samplepos_t) 4800, (samplepos_t) 96000 }) {
		SCOPED_TRACE (pos);
		r->set_position (pos);
		run_pending ();
		ControlPoint* mid = line ().nth (1);
		EXPECT_EQ (pos + 24000, line ().session_position (mid->model ()));
		EXPECT_EQ (std::make_pair (pos, pos + 48000), line ().get_point_x_range ());
		std::list<Selectable*> found;
		line ().get_selectables (pos + 24000, pos + 24000, 0.0, 1.0, found);
		ASSERT_EQ (1u, found.size ());
		EXPECT_EQ (mid, found.front ());
	}
}

/* A delete click takes a middle point away as one undo step; the two ends
 * of the envelope stay. */
TEST_F (GainLineTest, TheEndsOfTheEnvelopeStay)
{
	r->envelope ()->editor_add (24000, 0.5, false);
	ASSERT_TRUE (run_until ([&] { return line ().npoints () == 3; }));
	remove_control_point (line ().nth (0)->item ());
	remove_control_point (line ().nth (2)->item ());
	EXPECT_EQ (3u, r->envelope ()->size ());
	remove_control_point (line ().nth (1)->item ());
	EXPECT_EQ (2u, r->envelope ()->size ());
	EXPECT_TRUE (r->envelope_active ());
	EXPECT_EQ ("remove control point", s->undo ().next_undo ());
	undo ();
	EXPECT_EQ (3u, r->envelope ()->size ());
	EXPECT_FALSE (r->envelope_active ());
}

/* The dialog shows a gain point's value in dB and reads dB back: a number
 * with its unit after it, "-inf" and anything below -318.8 dB as silence;
 * Enter in the entry applies. */
TEST_F (GainLineTest, TheControlPointDialogTakesDecibels)
{
	r->envelope ()->editor_add (24000, 0.5, false);
	ASSERT_TRUE (run_until ([&] { return line ().npoints () == 3; }));
	ControlPoint* mid = line ().nth (1);
	ControlPointDialog d (mid);
	EXPECT_NE (std::string::npos, d.entry ().get_text ().find ("-6.0")) << d.entry ().get_text ();
	EXPECT_NE (std::string::npos, d.entry ().get_text ().find ("dB")) << d.entry ().get_text ();
	EXPECT_EQ ("Control point", d.get_title ());

	struct Case {
		char const* text;
		double gain;
	} const cases[] = {
		{ "-12 dB", std::pow (10.0, -12.0 / 20.0) },
		{ "0", 1.0 },
		{ "-inf", 0.0 },
		{ "-400", 0.0 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		d.entry ().set_text (c.text);
		line ().modify_point_y (*mid, d.get_y_fraction ());
		run_pending ();
		EXPECT_NEAR (c.gain, points ()[1].second, 1e-3);
		EXPECT_EQ ("automation event move", s->undo ().next_undo ());
	}

	int response = 0;
	d.signal_response ().connect ([&response] (int r) { response = r; });
	d.show ();
	run_pending ();
	d.entry ().activate ();
	/* a shown button answers its activation a moment later */
	EXPECT_TRUE (run_until ([&response] { return response != 0; }));
	EXPECT_EQ (Gtk::RESPONSE_APPLY, response);
}

/* A point taken away while its dialog runs (the list changed under it):
 * the dialog's answer changes nothing. */
TEST_F (GainLineTest, APointGoneDuringItsDialogIsNotEdited)
{
	r->envelope ()->editor_add (24000, 0.5, false);
	ASSERT_TRUE (run_until ([&] { return line ().npoints () == 3; }));
	int step = 0;
	sigc::connection tick = Glib::signal_timeout ().connect (
		[&] {
			if (step == 0) {
				r->envelope ()->erase (std::next (r->envelope ()->begin ()));
				step = 1;
			} else if (step == 1 && line ().npoints () == 2) {
				for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
					if (ControlPointDialog* d = dynamic_cast<ControlPointDialog*> (w)) {
						d->entry ().set_text ("-12");
						d->response (Gtk::RESPONSE_APPLY);
						step = 2;
					}
				}
			}
			return step < 2;
		},
		20);
	edit_control_point (line ().nth (1)->item ());
	tick.disconnect ();
	EXPECT_EQ (2, step);
	const std::vector<std::pair<double, double>> p = points ();
	ASSERT_EQ (2u, p.size ());
	EXPECT_DOUBLE_EQ (1.0, p[0].second);
	EXPECT_DOUBLE_EQ (1.0, p[1].second);
}

/* A point's context menu: Edit... opens its dialog and Delete removes it,
 * except at the envelope's ends, where Delete is shown insensitive. */
TEST_F (GainLineTest, ThePointMenuEditsAndKeepsTheEnds)
{
	r->envelope ()->editor_add (24000, 0.5, false);
	ASSERT_TRUE (run_until ([&] { return line ().npoints () == 3; }));
	Gtk::Menu& menu = ed->context_menus ().control_point_context_menu ();
	auto entry = [&menu] (std::string const& label) -> Gtk::MenuItem* {
		for (Gtk::Widget* w : menu.get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : nullptr;
			if (l && l->get_text () == label) {
				return i;
			}
		}
		return nullptr;
	};
	struct Case {
		int point;
		bool removable;
	} const cases[] = { { 0, false }, { 1, true }, { 2, false } };
	for (Case const& c : cases) {
		SCOPED_TRACE (c.point);
		ed->context_menus ().popup_control_point_context_menu (line ().nth (c.point)->item (), nullptr);
		ASSERT_TRUE (entry ("Edit...") && entry ("Delete"));
		EXPECT_TRUE (entry ("Edit...")->get_sensitive ());
		EXPECT_EQ (c.removable, entry ("Delete")->get_sensitive ());
		if (!c.removable) {
			entry ("Delete")->activate ();
			menu.popdown ();
			run_pending ();
			EXPECT_EQ (3u, r->envelope ()->size ()) << "an end stays";
		}
		menu.popdown ();
	}

	bool answered = false;
	sigc::connection tick = Glib::signal_timeout ().connect (
		[&] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				ControlPointDialog* d = dynamic_cast<ControlPointDialog*> (w);
				if (d && d->get_mapped ()) {
					d->entry ().set_text ("-12");
					d->response (Gtk::RESPONSE_APPLY);
					answered = true;
				}
			}
			return !answered;
		},
		20);
	ed->context_menus ().popup_control_point_context_menu (line ().nth (1)->item (), nullptr);
	entry ("Edit...")->activate ();
	menu.popdown ();
	tick.disconnect ();
	EXPECT_TRUE (answered);
	EXPECT_NEAR (std::pow (10.0, -12.0 / 20.0), points ()[1].second, 1e-3);

	ed->context_menus ().popup_control_point_context_menu (line ().nth (1)->item (), nullptr);
	entry ("Delete")->activate ();
	menu.popdown ();
	run_pending ();
	EXPECT_EQ (2u, r->envelope ()->size ());
	EXPECT_EQ ("remove control point", s->undo ().next_undo ());
}

/* A selected point of a region's gain line shows as selected on it, is
 * saved by the region's id and its place on the line and comes back; what matches nothing selects
 * nothing. */
TEST_F (GainLineTest, ASelectedGainPointIsSavedByItsRegionAndComesBack)
{
	r->envelope ()->add (24000, 0.5, false, false);
	ASSERT_TRUE (run_until ([&] { return line ().npoints () == 3; }));
	Selection& sel = ed->get_selection ();
	sel.set (line ().nth (1));
	/* the lane hands the selection to its gain lines, which then show
	 * their selected points */
	EXPECT_TRUE (line ().visibility () & AutomationLine::SelectedControlPoints);
	sel.clear_points ();
	EXPECT_FALSE (line ().visibility () & AutomationLine::SelectedControlPoints);
	sel.set (line ().nth (1));
	std::unique_ptr<XMLNode> state (&sel.get_state ());
	XMLNode* cp = state->child ("ControlPoint");
	ASSERT_TRUE (cp);
	EXPECT_EQ ("region", cp->property ("type")->value ());
	EXPECT_EQ (r->id ().to_s (), cp->property ("region-id")->value ());
	EXPECT_EQ ("1", cp->property ("view-index")->value ());

	sel.clear ();
	ASSERT_EQ (0, sel.set_state (*state, 0));
	EXPECT_EQ ((std::list<ControlPoint*> { line ().nth (1) }), (std::list<ControlPoint*>) sel.points);

	struct Bad {
		char const* what;
		char const* property;
		char const* value;
	} const bad[] = {
		{ "a place past the line's end", "view-index", "3" },
		{ "a region without a view", "region-id", "12345" },
	};
	for (Bad const& b : bad) {
		SCOPED_TRACE (b.what);
		XMLNode changed (*state);
		changed.child ("ControlPoint")->set_property (b.property, b.value);
		sel.clear ();
		ASSERT_EQ (0, sel.set_state (changed, 0));
		EXPECT_TRUE (sel.points.empty ());
	}
}
