/* A running program on a session with a number of stereo audio tracks
 * named "Track 1", "Track 2", ..., the mixer shown: the base of the tests
 * that drive the mixer window. Strips and routes are looked up by name;
 * select () sets the mixer's strip selection. */
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "guikit/action_manager.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"
#include "tests/app_fixture.h"

class MixerFixture : public AppFixture
{
protected:
	/* folder: a mkdtemp template */
	static void start_suite (std::string const& folder, uint32_t tracks)
	{
		if (!fresh_folders (folder)) {
			return;
		}
		start_ui ();
		ASSERT_NO_FATAL_FAILURE (start_session ());
		ui->session ()->routes ().new_audio_track (1, 2, nullptr, tracks, "Track");
		run_pending ();
	}

	static void TearDownTestSuite ()
	{
		if (ui && ui->session ()) {
			ui->session ()->set_clean ();
		}
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	/* shows the mixer and waits for at least `strips` packed strips */
	void show_mixer (size_t strips)
	{
		m = Mixer_UI::instance ();
		s = ui->session ();
		ASSERT_TRUE (m && s);
		ActionManager::get_action ("Common", "show-mixer")->activate ();
		ASSERT_TRUE (run_until ([&] { return m->packed_strips ().size () >= strips; }));
	}

	MixerStrip* strip (std::string const& name) const
	{
		for (MixerStrip* ms : m->strip_list ()) {
			if (ms->route () && ms->route ()->name () == name) {
				return ms;
			}
		}
		return nullptr;
	}

	boost::shared_ptr<SORREL::Route> route (std::string const& name) const
	{
		return s->routes ().route_by_name (name);
	}

	/* exactly these strips selected, as the mixer sees it */
	void select (std::vector<std::string> const& names)
	{
		m->selection ().clear_routes ();
		for (std::string const& n : names) {
			m->selection ().add (strip (n), false);
		}
		ASSERT_TRUE (run_until ([&] { return m->selection ().views ().size () == names.size (); }));
	}

	Mixer_UI* m = nullptr;
	SORREL::Session* s = nullptr;
};
