/* A stopped session with nothing changing: the editor's canvas is drawn
 * no more, however many timer ticks go by; a locate still moves the clock
 * and draws the playhead at its new place. */
#include <gtest/gtest.h>

#include <functional>

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "tableau/canvas.h"

#include "app/sorrel_ui.h"
#include "config/timers.h"
#include "editor/editor.h"
#include "tests/app_fixture.h"
#include "transport/main_clock.h"

namespace {

/* exposes of the canvas's own window, counted on their way to the toolkit */
GdkWindow* counted_window = nullptr;
int exposes = 0;

void
count_exposes (GdkEvent* ev, gpointer counting)
{
	if (counting && ev->type == GDK_EXPOSE && counted_window && ev->expose.window == counted_window) {
		++exposes;
	}
	gtk_main_do_event (ev);
}

class StoppedGui : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		start_on_new_session ("/tmp/mz-stopped-XXXXXX");
		SORREL::Session* s = ui->session ();
		ASSERT_TRUE (s);
		std::vector<SORREL::Sample> tone (48000);
		for (size_t i = 0; i < tone.size (); ++i) {
			tone[i] = (i / 40) % 2 ? 0.5f : -0.5f;
		}
		auto src =
			SORREL::AudioFileSource::create (*s, "tone", tone.data (), (SORREL::samplecnt_t) tone.size ());
		s->media ().add_source (src);
		SORREL::Region::SourceList sl (1, src);
		for (auto& t : s->routes ().new_audio_track (1, 2, nullptr, 4, "Track")) {
			for (int r = 0; r < 3; ++r) {
				t->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, "tone", 0, 48000),
							    (SORREL::samplepos_t) r * 72000);
			}
		}
		ASSERT_TRUE (show_editor ());
		gdk_event_handler_set (count_exposes, &exposes, nullptr);
	}

	static void TearDownTestSuite ()
	{
		gdk_event_handler_set (count_exposes, nullptr, nullptr);
		if (ui && ui->session ()) {
			ui->session ()->set_clean ();
		}
		remove_home ();
	}

	/* the canvas's exposes over n super-rapid ticks after what then */
	static int exposes_over (
		int n, std::function<void ()> const& then = [] () {})
	{
		Editor* ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		counted_window = ed->track_canvas ()->get_window ()->gobj ();
		exposes = 0;
		then ();
		int ticks = 0;
		sigc::connection c = Timers::super_rapid_connect ([&ticks] () { ++ticks; });
		EXPECT_TRUE (run_until ([&ticks, n] { return ticks >= n; }));
		c.disconnect ();
		return exposes;
	}
};

} // namespace

TEST_F (StoppedGui, NothingChangingDrawsNothingAndALocateDrawsAgain)
{
	/* the waveforms, the meters' fall and whatever the load left drawn */
	bool settled = false;
	for (int i = 0; i < 40 && !settled; ++i) {
		settled = exposes_over (10) == 0;
	}
	ASSERT_TRUE (settled) << "the stopped editor's canvas never stops drawing";
	EXPECT_EQ (0, exposes_over (50)) << "fifty ticks of a stopped session draw nothing";

	SORREL::Session* s = ui->session ();
	EXPECT_GT (exposes_over (10,
				 [s] () {
					 s->transport ().request_locate (96000);
					 ASSERT_TRUE (run_until (
						 [s] { return s->transport ().transport_sample () == 96000; }));
				 }),
		   0)
		<< "the playhead moves";
	EXPECT_TRUE (run_until ([] { return ui->primary_clock_ptr ()->current_time () == 96000; }))
		<< "the clock shows the new place";
}
