/* The editor's selection model in a running program with a session: lane
 * lists, region and time selections, the editor selection with its
 * exclusions and signals, its lanes kept by the engine, its saved form
 * across a session reload, and the memento that undoes a change. */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "kiln/memento_command.h"
#include "kiln/string_convert.h"
#include "kiln/undo.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/automation_list.h"
#include "sorrel/core_selection.h"
#include "sorrel/event_type_map.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"

#include "editor/editor.h"
#include "editor/editor_history.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/marker.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/selection_memento.h"
#include "tableau/canvas.h"
#include "tableau/scroll_group.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"
#include "transport/audio_clock.h"
#include "transport/time_info_box.h"

using SORREL::samplepos_t;

// shared by this program's files, so not an unnamed namespace
namespace selection_test {

/* a concrete view announces that it goes, as every region view does */
class TestRegionView : public RegionView
{
public:
	TestRegionView (TimeAxisView& tv, boost::shared_ptr<SORREL::Region> r)
		: RegionView (tv.canvas_display (), tv, r, 480, 0x8aa6c1ff)
	{
		if (Editor* e = dynamic_cast<Editor*> (PublicEditor::instance ())) {
			e->region_view_added (this);
		}
	}
	~TestRegionView () override { RegionViewGoingAway (this); /* EMIT SIGNAL */ }
	GhostRegion* add_ghost (TimeAxisView&) override { return 0; }
};

struct Signals {
	int tracks = 0, regions = 0, time = 0, playlists = 0, points = 0, markers = 0, lines = 0;
	std::vector<sigc::connection> c;
	explicit Signals (Selection& s)
	{
		c.push_back (s.TracksChanged.connect ([this] { ++tracks; }));
		c.push_back (s.RegionsChanged.connect ([this] { ++regions; }));
		c.push_back (s.TimeChanged.connect ([this] { ++time; }));
		c.push_back (s.PlaylistsChanged.connect ([this] { ++playlists; }));
		c.push_back (s.PointsChanged.connect ([this] { ++points; }));
		c.push_back (s.MarkersChanged.connect ([this] { ++markers; }));
		c.push_back (s.LinesChanged.connect ([this] { ++lines; }));
	}
	~Signals ()
	{
		for (auto& x : c) {
			x.disconnect ();
		}
	}
};

inline TrackViewList
tl (std::vector<TimeAxisView*> const& v)
{
	return TrackViewList (std::list<TimeAxisView*> (v.begin (), v.end ()));
}

inline std::vector<std::pair<samplepos_t, samplepos_t>>
ranges (TimeSelection const& t)
{
	std::vector<std::pair<samplepos_t, samplepos_t>> out;
	for (auto const& r : t) {
		out.push_back (std::make_pair (r.start, r.end));
	}
	return out;
}

class SelectionTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-selection-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 48000);
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		sel = &ed->get_selection ();
		sel->clear ();
		s->selection ().clear_stripables ();
		run_pending ();
	}

	void TearDown () override
	{
		views.clear ();
		lanes.clear ();
		sel->clear ();
		run_pending ();
	}

	/* a track (or bus) with its lane in the editor, at that order */
	RouteTimeAxisView* add_lane (bool track = true)
	{
		boost::shared_ptr<SORREL::Route> r;
		if (track) {
			r = s->routes ().new_audio_track (1, 2, nullptr, 1, "T").front ();
		} else {
			r = s->routes ().new_audio_route (2, 2, nullptr, 1, "B").front ();
		}
		/* a bare lane in place of the editor's own (which the new route's
		 * lane selected), so that the only region views are the test's */
		RouteTimeAxisView* own = ed->rtav_from_route (r);
		sel->remove (own);
		delete own;
		lanes.emplace_back (new Lane (*ed, s, *ed->track_canvas (), (int) lanes.size ()));
		lanes.back ()->set_route (r);
		ed->add_time_axis_view (lanes.back ().get ());
		return lanes.back ().get ();
	}

	/* a region at pos on the lane's playlist, with its view */
	TestRegionView* add_view (RouteTimeAxisView* lane, samplepos_t pos, samplepos_t len = 100)
	{
		auto srcs = s->media ().import_audio_file (home + "/tone.wav");
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		auto r = SORREL::AudioRegion::create (*s, sl, "r", 0, len);
		lane->track ()->playlist ()->add_region (r, pos);
		views.emplace_back (new TestRegionView (*lane, r));
		return views.back ().get ();
	}

	std::vector<TimeAxisView*> tracks () const
	{
		return std::vector<TimeAxisView*> (sel->tracks.begin (), sel->tracks.end ());
	}

	SORREL::Session* s = nullptr;
	Selection* sel = nullptr;
	std::vector<std::unique_ptr<TestRegionView>> views;
	struct Lane : public RouteTimeAxisView {
		Lane (EditorCommands& e, SORREL::Session* s, SorrelCanvas::Canvas& c, int order)
			: RouteTimeAxisView (e, s, c)
		{
			_order = order;
			_hidden = false;
		}
	};

	std::vector<std::unique_ptr<Lane>> lanes;
};

} // namespace selection_test
using namespace selection_test;
