/* A running program on a session with one stereo audio track and a 4 s
 * tone file in its home folder, the editor shown at 1200x700 with the
 * track's playlist emptied, no selection and snap off before each test:
 * the base of the tests that work on one track's regions. */
#pragma once

#include <filesystem>
#include <string>

#include "guikit/action_manager.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "app/sorrel_ui.h"
#include "editor/editor.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"

class TrackEditorFixture : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	static inline boost::shared_ptr<SORREL::AudioTrack> track;
	SORREL::Session* s = nullptr;

	/* folder: a mkdtemp template; the tone is home + "/tone.wav" */
	static void start_suite (std::string const& folder, std::string const& track_name)
	{
		if (!fresh_folders (folder)) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		auto tl = ui->session ()->routes ().new_audio_track (1, 2, nullptr, 1, track_name);
		ASSERT_EQ (1u, tl.size ());
		track = tl.front ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 48000 * 4);
	}

	static void TearDownTestSuite ()
	{
		track.reset ();
		std::error_code ec;
		std::filesystem::remove_all (home, ec);
	}

	void show_editor (Editing::MouseMode mode)
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ASSERT_TRUE (AppFixture::show_editor ());
		track->playlist ()->clear ();
		ed->get_selection ().clear ();
		ed->set_snap_mode (Editing::SnapOff);
		ed->set_mouse_mode (mode, true);
	}
};
