/* Automation lanes of a running program with a session: a track's fader
 * lane shown from its lane's automation menu, points added where the user
 * clicks, dragged and removed, each an undo step; the lane's state
 * dropdown and menu; the engine playing the lane's line (the fader
 * follows) and writing a touch while the transport rolls (the line
 * follows); the processor and bulk show/hide items of the menu; a
 * plug-in's parameter lanes; the line dragged and clicked through the
 * editor and its points reset by a tertiary click; ranges cut, copied and
 * pasted, also through the editor's clipboard commands; the lane of a VCA
 * master; the header's bar, its touches and the wheel over it; the lanes'
 * fill by the track's kind; the bar's menu of frequencies and notes. */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <gdkmm/display.h>
#include <gtkmm/menu.h>

#include "guikit/action_manager.h"
#include "guikit/keyboard.h"
#include "kiln/string_convert.h"
#include "kiln/undo.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_control.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/midi_track.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session.h"
#include "sorrel/tempo.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"
#include "tableau/canvas.h"
#include "tableau/poly_line.h"
#include "tableau/rectangle.h"

#include "config/ui_configuration.h"
#include "editor/drags/editor_drag.h"
#include "editor/editor.h"
#include "lanes/automation_controller.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/note_select_dialog.h"
#include "lanes/paste_context.h"
#include "lanes/point_selection.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "lanes/vca_time_axis.h"
#include "mixer/mixer_ui.h"

#include "../audio/audio_lane_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/fixture.h"
#include "tests/pointer_event.h"

using SORREL::samplepos_t;
using namespace SorrelCanvas;

// shared by this program's files, so not an unnamed namespace
namespace automation_lane_test {

class AutomationLaneTest : public AudioLaneFixture
{
protected:
	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-autolane-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }

	/* the item of a menu with this label */
	static Gtk::MenuItem* item_of (Gtk::Menu& m, std::string const& label)
	{
		for (Gtk::MenuItem& i : m.items ()) {
			if (i.get_label () == label) {
				return &i;
			}
		}
		return 0;
	}

	static std::vector<std::string> labels_of (Gtk::Menu& m)
	{
		std::vector<std::string> v;
		for (Gtk::MenuItem& i : m.items ()) {
			if (!i.get_label ().empty ()) {
				v.push_back (i.get_label ());
			}
		}
		return v;
	}

	/* the fader lane of a new track, shown through the lane's automation menu */
	AutomationTimeAxisView* shown_fader_lane (boost::shared_ptr<SORREL::AudioTrack> t)
	{
		AudioTimeAxisView* lane = lane_for (t);
		EXPECT_TRUE (lane);
		if (!lane) {
			return 0;
		}
		EXPECT_TRUE (lane->gain_track ()) << "every track lane has its fader lane";
		EXPECT_FALSE (lane->gain_track ()->marked_for_display ()) << "hidden at first";
		lane->build_automation_action_menu (false);
		Gtk::CheckMenuItem* fader =
			dynamic_cast<Gtk::CheckMenuItem*> (item_of (*lane->automation_action_menu (), "Fader"));
		EXPECT_TRUE (fader);
		if (!fader) {
			return 0;
		}
		fader->set_active (true);
		AutomationTimeAxisView* atv = lane->gain_track ().get ();
		EXPECT_TRUE (run_until ([atv] { return !atv->hidden () && atv->canvas_display ()->visible (); }));
		return atv;
	}

	/* a click's place on the line, in canvas coordinates, as events carry it */
	static double canvas_y (AutomationLine& line, double fraction)
	{
		return line.canvas_group ().item_to_canvas (Duple (0, (1.0 - fraction) * line.height ())).y;
	}

	static std::vector<std::pair<double, double>> points_of (SORREL::AutomationList const& l)
	{
		std::vector<std::pair<double, double>> v;
		for (Tessera::ControlEvent const* e : l.events ()) {
			v.push_back ({ e->when, e->value });
		}
		return v;
	}

	void click_add (AutomationTimeAxisView& atv, samplepos_t when, double fraction)
	{
		GdkEvent ev = {};
		ev.type = GDK_BUTTON_RELEASE;
		ev.button.button = 1;
		atv.add_automation_event (&ev, when, canvas_y (*atv.line (), fraction), false);
		run_pending ();
	}
};

} // namespace automation_lane_test
using namespace automation_lane_test;
