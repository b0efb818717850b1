/* The speaker configuration window of a running program: opened from its
 * window action, it edits the session's speaker layout, and a session
 * loaded in its place hands over its own. */
#include <gtest/gtest.h>

#include <gtkmm/toggleaction.h>

#include "sorrel/session_state.h"
#include "sorrel/speakers.h"

#include "mixer/speaker_dialog.h"
#include "tests/app_fixture.h"

namespace {

// Finds the speaker window by type among the program's toplevels, giving null until one exists,
// and follows it through a session's life. The suite starts the interface and a session once; the
// test then opens the window by its action, adds a speaker, saves, reloads and expects the same
// window to show the new session's layout.
SpeakerDialog*
speaker_dialog ()
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (SpeakerDialog* d = dynamic_cast<SpeakerDialog*> (w)) {
			return d;
		}
	}
	return nullptr;
}

} // namespace

class SpeakerSessionTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		// Without its folders the suite starts nothing, and the test then stops at its first check
		// on the session.
		if (!fresh_folders ("/tmp/mz-speakers-XXXXXX")) {
			return;
		}
		start_ui ();
		ASSERT_NO_FATAL_FAILURE (start_session ());
	}
};

TEST_F (SpeakerSessionTest, TheWindowActionOpensAnEditorOfTheSessionsLayout)
{
	ASSERT_TRUE (ui && ui->session ());
	Glib::RefPtr<Gtk::ToggleAction> act =
		ActionManager::get_toggle_action ("Window", "toggle-speaker-config", false);
	ASSERT_TRUE (act);
	act->set_active (true);
	ASSERT_TRUE (run_until ([] () { return speaker_dialog () && speaker_dialog ()->get_visible (); }));
	SpeakerDialog* d = speaker_dialog ();
	boost::shared_ptr<SORREL::Speakers> const sp = ui->session ()->speakers ();
	ASSERT_TRUE (sp);
	EXPECT_EQ (sp, d->get_speakers ());
	const uint32_t n = sp->size ();
	d->add_button ().clicked ();
	EXPECT_EQ (n + 1, sp->size ()) << "the add button adds to the session's layout";

	// The reload reads what was saved, so the added speaker has to be written out first to be
	// counted again afterwards.
	ASSERT_EQ (0, ui->session ()->state ().save_state (""));
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	ASSERT_TRUE (run_until ([&] () { return d->get_speakers () == ui->session ()->speakers (); }));
	EXPECT_EQ (n + 1, d->get_speakers ()->size ()) << "the reloaded session's layout, as saved";
	act->set_active (false);
	run_pending ();
}
