/* A running program with a session for the audio lane tests: tracks,
 * regions, zoom, a lane of a route, and a take recorded through the
 * transport's actions. */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include <gtkmm/box.h>

#include "guikit/action_manager.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_record.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/visual_change_queue.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_streamview.h"
#include "lanes/audio_time_axis.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"

/* Drives the program's own editor and session and polls for results with run_until, since lanes,
   zoom and recording take effect through signals and queued updates rather than within the call
   that asks for them. SetUp fills ed and s, on which the helpers depend. Helpers that use ASSERT
   return void, as gtest requires, and a failed ASSERT leaves only the helper it stands in.
   record_a_take goes through a whole pass, from a new track to the undo of its capture, and checks
   the lane at each stage. */
class AudioLaneFixture : public AppFixture
{
protected:
	Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	Gtk::VBox headers;

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		/* A fatal failure in SetUp makes gtest skip the test body, so tests can use ed and s
		   without testing them again. */
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		UIConfiguration::instance ().set_vertical_region_gap (0);
	}

	boost::shared_ptr<SORREL::AudioTrack> new_track (std::string const& name)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		return tl.front ();
	}

	/* the sources of a ten second file at the session's rate */
	SORREL::Region::SourceList tone (std::string const& name)
	{
		std::string const wav = home + "/" + name + ".wav";
		write_wav (wav, 48000 * 10);
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs = s->media ().import_audio_file (wav);
		return SORREL::Region::SourceList (srcs.begin (), srcs.end ());
	}

	boost::shared_ptr<SORREL::AudioRegion> add_region (boost::shared_ptr<SORREL::Track> t,
							   SORREL::Region::SourceList const& srcs,
							   std::string const& name, SORREL::samplepos_t at,
							   SORREL::samplecnt_t len)
	{
		boost::shared_ptr<SORREL::AudioRegion> r = SORREL::AudioRegion::create (*s, srcs, name, 0, len);
		t->playlist ()->add_region (r, at);
		return r;
	}

	void zoom (int64_t spp)
	{
		ed->reposition_and_zoom (0, spp);
		/* The zoom goes through the queue of visual changes; it has to be empty, and the pending
		   events run, before a test reads pixel positions. */
		ASSERT_TRUE (run_until ([this] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
		ASSERT_EQ (spp, ed->get_current_zoom ());
	}

	/* the editor's lane of a route */
	AudioTimeAxisView* lane_for (boost::shared_ptr<SORREL::Route> r)
	{
		AudioTimeAxisView* lane = 0;
		EXPECT_TRUE (run_until ([&] {
			/* The assignment is the condition: polling ends as soon as the lane exists. After a
			   timeout lane is still null, so callers have to test the result. */
			return (lane = dynamic_cast<AudioTimeAxisView*> (ed->rtav_from_route (r)));
		})) << r->name ();
		return lane;
	}

	static AudioRegionView* view_of (AudioStreamView& sv, boost::shared_ptr<SORREL::Region> r)
	{
		/* Null if find_view gives none, or a view of another kind. */
		return dynamic_cast<AudioRegionView*> (sv.find_view (r));
	}

	/* arm a track, record from one second on until past two with the
	 * transport's actions, stop: the take is on its lane. Meanwhile a box
	 * grows and, with waveforms while recording, a placeholder region
	 * over the track's write sources grows with them. */
	void record_a_take (std::string const& shot, uint32_t channels = 1, bool waveforms = true)
	{
		UIConfiguration::instance ().set_show_waveforms_while_recording (waveforms);
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (channels, 2, nullptr, 1, "Take");
		ASSERT_EQ (1u, tl.size ());
		boost::shared_ptr<SORREL::AudioTrack> track = tl.front ();
		ASSERT_EQ (channels, track->n_channels ());
		zoom (480);
		AudioTimeAxisView* lane = lane_for (track);
		ASSERT_TRUE (lane && lane->audio_view ());
		AudioStreamView& sv = *lane->audio_view ();
		ASSERT_TRUE (sv.region_view_list ().empty ());

		s->transport ().request_locate (48000);
		ASSERT_TRUE (run_until ([&] { return s->transport ().transport_sample () == 48000; }));
		/* Arm the track, enable recording, then roll: the enabled status is awaited in between, so
		   that the take begins with the roll. */
		track->rec_enable_control ()->set_value (1.0);
		ActionManager::get_action ("Transport", "Record")->activate ();
		ASSERT_TRUE (
			run_until ([&] { return s->record ().record_status () == SORREL::SessionRecord::Enabled; }));
		ActionManager::get_action ("Transport", "Roll")->activate ();
		/* 24000 samples are half a second at 48000 per second, so the pass is well under way
		   before the lane is looked at. */
		ASSERT_TRUE (run_until ([&] {
			return s->record ().actively_recording () &&
			       s->transport ().transport_sample () > 48000 + 24000;
		}));
		/* meanwhile a recording box grows from where the take began */
		ASSERT_TRUE (run_until ([&] { return sv.rec_boxes ().size () == 1u; }));
		/* A reference into the lane's box list, which is emptied after the stop; its last use
		   therefore comes before Stop is activated. */
		SorrelCanvas::Rectangle const& box = *sv.rec_boxes ().front ().rectangle;
		EXPECT_NEAR (sv.rec_boxes ().front ().start / 480.0, box.get ().x0, 1.0);
		/* One second in is 48000 / 480 = 100 pixels; the margin of 10 lets the take begin up to
		   4800 samples away. */
		EXPECT_NEAR (100.0, box.get ().x0, 10.0);
		if (waveforms) {
			ASSERT_EQ (1u, sv.rec_regions ().size ()) << "a placeholder for the pass";
			boost::shared_ptr<SORREL::Region> ph = sv.rec_regions ().front ().first;
			/* The placeholder can be listed while its view pointer is still null, so the view is
			   awaited before the cast below. */
			ASSERT_TRUE (run_until ([&] { return sv.rec_regions ().front ().second && ph->length () > 1; }))
				<< "its view comes with the first peaks of every channel";
			AudioRegionView* pv = dynamic_cast<AudioRegionView*> (sv.rec_regions ().front ().second);
			ASSERT_TRUE (pv);
			EXPECT_EQ (pv, sv.region_view_list ().front ());
			EXPECT_EQ (track->write_source (0), ph->source (0)) << "over the sources being written";
			EXPECT_EQ (track->get_capture_start_sample (0), ph->position ()) << "where the take begins";
			const SORREL::samplecnt_t first = ph->length ();
			/* 24000 more samples are 50 pixels, far beyond the one pixel margin of the width
			   check. The events are run afterwards so that the frame can take its new width. */
			ASSERT_TRUE (run_until ([&] { return ph->length () >= first + 24000; })) << "it grows";
			run_pending ();
			EXPECT_NEAR (ph->length () / 480.0, pv->get_canvas_frame ()->get ().width (), 1.0);
			/* The last channel's source is the one compared; with a single channel that is source
			   0. */
			EXPECT_LE (ph->length (), track->write_source (channels - 1)->length ())
				<< "no further than every channel has written";
			EXPECT_GE (box.get ().x1 + 1.0, (ph->position () + ph->length ()) / 480.0)
				<< "the box reaches it";
		} else {
			EXPECT_TRUE (sv.rec_regions ().empty ());
			EXPECT_TRUE (sv.region_view_list ().empty ()) << "nothing until the take is done";
		}
		/* 200 pixels at 480 are 96000 samples, so about one second has been recorded by now, which
		   the check of the take's length counts on. */
		ASSERT_TRUE (run_until ([&] { return box.get ().x1 > 200.0; })) << "past two seconds at 480 per pixel";
		if (waveforms) {
			screenshot (shot + "-recording");
		}
		ActionManager::get_action ("Transport", "Stop")->activate ();
		/* With waveforms the placeholder's view already made the list one long, so the size alone
		   would pass too early; the empty placeholder list shows that the view left is the take's. */
		ASSERT_TRUE (run_until ([&] {
			return sv.region_view_list ().size () == 1u && sv.rec_regions ().empty ();
		})) << "the take is on its lane, the placeholder gone";
		/* the take's region and the stop reach the lane by separate signals */
		EXPECT_TRUE (run_until ([&] { return sv.rec_boxes ().empty (); }))
			<< "the box goes when the transport stops";

		ASSERT_EQ (1u, track->playlist ()->n_regions ());
		boost::shared_ptr<SORREL::Region> take = track->playlist ()->region_list ().front ();
		AudioRegionView* rv = view_of (sv, take);
		ASSERT_TRUE (rv);
		EXPECT_EQ (rv, sv.region_view_list ().front ());
		EXPECT_GE (take->length (), 48000);
		/* The view starts on a whole pixel: a take at 48100 gives 100.2 and so x = 100. The width
		   is compared with a margin of one pixel instead. */
		EXPECT_DOUBLE_EQ (std::round (take->position () / 480.0), rv->get_canvas_group ()->position ().x);
		EXPECT_NEAR (take->length () / 480.0, rv->get_canvas_frame ()->get ().width (), 1.0);
		EXPECT_EQ (take->name (), rv->get_item_name ());
		EXPECT_TRUE (rv->sensitive ());
		screenshot (shot);

		/* undoing the capture takes the view away again */
		s->undo ().undo (1);
		ASSERT_TRUE (run_until ([&] { return sv.region_view_list ().empty (); }));
		track->rec_enable_control ()->set_value (0.0);
		/* The configuration object is shared, so a false passed as waveforms would otherwise
		   outlast this call. */
		UIConfiguration::instance ().set_show_waveforms_while_recording (true);
	}
};
