/* The waveforms of audio region views in the running program: one item
 * per channel shown, made once the sources' peaks are ready, laid out by
 * the view's height, coloured by its state, taken down and made again
 * around a peak-file clean-up, and the hatched rectangle meanwhile. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtkmm/box.h>

#include "guikit/action_manager.h"
#include "peakdraw/wave_view.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/pointer_dispatch.h"
#include "editor/visual_change_queue.h"
#include "lanes/audio_region_view.h"
#include "lanes/audio_streamview.h"
#include "lanes/audio_time_axis.h"
#include "lanes/ghostregion.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;
using SorrelWaveView::WaveView;
using namespace SorrelCanvas;

namespace {

class WavesTest : public AppFixture
{
protected:
	Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	Gtk::VBox headers;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-waves-XXXXXX"); }

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		UIConfiguration::instance ().set_vertical_region_gap (0);
	}

	boost::shared_ptr<SORREL::AudioTrack> new_track (std::string const& name, uint32_t chans)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (chans, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		return tl.front ();
	}

	/* a file of chans channels, a decaying tone each, louder to the right */
	SORREL::Region::SourceList tone (std::string const& name, int chans, int frames = 48000 * 4)
	{
		std::string const wav = home + "/" + name + ".wav";
		write_wav (wav, frames, chans, [] (int i, int c) {
			const double env = exp (-3.0 * fmod (i / 48000.0, 1.0)) * (c ? 0.5 : 1.0);
			return env * sin (2 * M_PI * (110 + 55 * c) * i / 48000.0);
		});
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs = s->media ().import_audio_file (wav);
		return SORREL::Region::SourceList (srcs.begin (), srcs.end ());
	}

	boost::shared_ptr<SORREL::AudioRegion> add_region (boost::shared_ptr<SORREL::Track> t,
							   SORREL::Region::SourceList const& srcs,
							   std::string const& name, samplepos_t at)
	{
		boost::shared_ptr<SORREL::AudioRegion> r = SORREL::AudioRegion::create (*s, srcs, name);
		t->playlist ()->add_region (r, at);
		return r;
	}

	std::unique_ptr<AudioTimeAxisView> lane_for (boost::shared_ptr<SORREL::Route> r, double y)
	{
		std::unique_ptr<AudioTimeAxisView> lane (new AudioTimeAxisView (*ed, s, *ed->track_canvas ()));
		lane->set_route (r);
		lane->set_height (TimeAxisView::preset_height (HeightLarge));
		int nth = 0;
		lane->show_at (y, nth, &headers);
		return lane;
	}

	void zoom (int64_t spp)
	{
		ed->reposition_and_zoom (0, spp);
		ASSERT_TRUE (run_until ([this] { return ed->visual_changes ().pending ().pending == 0; }));
		run_pending ();
		ASSERT_EQ (spp, ed->get_current_zoom ());
	}

	static AudioRegionView* view_of (AudioStreamView& sv, boost::shared_ptr<SORREL::Region> r)
	{
		return dynamic_cast<AudioRegionView*> (sv.find_view (r));
	}

	/* the per-channel height of a view with n channels on its track */
	static double channel_height (AudioRegionView const& rv, uint32_t n)
	{
		double const h = rv.height ();
		if (UIConfiguration::instance ().get_show_name_highlight () &&
		    h >= TimeAxisViewItem::NAME_HIGHLIGHT_THRESH) {
			return (h - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE) / n;
		}
		return h / n;
	}
};

uint32_t
with_alpha (uint32_t c, uint32_t a)
{
	return (c & ~0xffu) | a;
}

} // namespace

TEST_F (WavesTest, OneWaveformPerChannelShownOnceThePeaksAreReady)
{
	zoom (256);
	boost::shared_ptr<SORREL::AudioTrack> stereo = new_track ("Stereo", 2);
	boost::shared_ptr<SORREL::AudioTrack> mono = new_track ("Mono", 1);
	SORREL::Region::SourceList const two = tone ("two", 2);
	SORREL::Region::SourceList const one = tone ("one", 1);
	boost::shared_ptr<SORREL::AudioRegion> both = add_region (stereo, two, "both", 0);
	boost::shared_ptr<SORREL::AudioRegion> left = add_region (stereo, one, "left", 48000 * 5);
	boost::shared_ptr<SORREL::AudioRegion> narrow = add_region (mono, two, "narrow", 0);

	std::unique_ptr<AudioTimeAxisView> sl = lane_for (stereo, 0);
	std::unique_ptr<AudioTimeAxisView> ml = lane_for (mono, sl->current_height ());
	AudioRegionView* rv = view_of (*sl->audio_view (), both);
	AudioRegionView* lv = view_of (*sl->audio_view (), left);
	AudioRegionView* nv = view_of (*ml->audio_view (), narrow);
	ASSERT_TRUE (rv && lv && nv);
	ASSERT_TRUE (run_until ([&] {
		return rv->wave_views ().size () == 2 && lv->wave_views ().size () == 1 &&
		       nv->wave_views ().size () == 1;
	})) << "the peaks arrive from the peak thread";

	/* built at the lane's height, then laid out by each height change:
	 * the channels shown share the view's height from the top */
	sl->set_height (TimeAxisView::preset_height (HeightLargest));
	ml->set_height (TimeAxisView::preset_height (HeightLargest));
	int nth = 1;
	ml->show_at (sl->current_height (), nth, &headers);
	run_pending ();
	struct Row {
		const char* what;
		AudioRegionView* view;
		uint32_t shown;
	};
	for (Row const& r :
	     { Row { "stereo on stereo", rv, 2 }, Row { "mono on stereo", lv, 1 }, Row { "stereo on mono", nv, 1 } }) {
		SCOPED_TRACE (r.what);
		ASSERT_EQ (r.shown, r.view->wave_views ().size ());
		EXPECT_FALSE (r.view->pending_peak_rectangle ()->visible ()) << "the hatching goes";
		double const c = channel_height (*r.view, r.shown);
		for (size_t i = 0; i < r.shown; ++i) {
			WaveView* w = r.view->wave_views ()[i];
			EXPECT_EQ ((int) i, w->channel ());
			EXPECT_NEAR (c, w->height (), 1e-9);
			EXPECT_EQ (std::floor (i * c), w->position ().y);
			EXPECT_EQ (256.0, w->samples_per_pixel ());
			EXPECT_TRUE (w->visible ());
			EXPECT_EQ (1.0, w->start_shift ());
			EXPECT_TRUE (w->show_zero_line ());
		}
	}

	/* the look follows the preferences */
	UIConfiguration& cfg (UIConfiguration::instance ());
	EXPECT_EQ (cfg.get_waveform_scale () == SORREL::Logarithmic, rv->wave_views ()[0]->logscaled ());
	cfg.set_waveform_shape (SORREL::Rectified);
	EXPECT_EQ (WaveView::Rectified, rv->wave_views ()[0]->shape ());
	cfg.set_waveform_scale (SORREL::Linear);
	EXPECT_FALSE (rv->wave_views ()[1]->logscaled ());
	run_until ([&] { return rv->wave_views ()[0]->tiles_pending () == 0; });
	screenshot ("waveforms-rectified-linear");
	cfg.set_waveform_shape (SORREL::Traditional);
	cfg.set_waveform_scale (SORREL::Logarithmic);
	run_until ([&] { return rv->wave_views ()[0]->tiles_pending () == 0; });
	screenshot ("waveforms");

	/* a clean-up of the peak files takes the waveforms down and makes them again */
	rv->delete_waves ();
	EXPECT_TRUE (rv->wave_views ().empty ());
	EXPECT_TRUE (rv->pending_peak_rectangle ()->visible ()) << "hatched while the peaks are away";
	rv->create_waves ();
	ASSERT_TRUE (run_until ([&] { return rv->wave_views ().size () == 2; }));
	EXPECT_FALSE (rv->pending_peak_rectangle ()->visible ());
	/* the program's own clean-up does both around the engine's, on the
	 * editor's own views */
	AudioTimeAxisView* el = dynamic_cast<AudioTimeAxisView*> (ed->time_axis_view_from_stripable (stereo));
	ASSERT_TRUE (el);
	AudioRegionView* ev = view_of (*el->audio_view (), both);
	ASSERT_TRUE (ev && run_until ([&] { return ev->wave_views ().size () == 2; }));
	ev->wave_views ()[0]->set_name ("before the clean-up");
	ui->cleanup_peakfiles ();
	ASSERT_TRUE (run_until ([&] { return ev->wave_views ().size () == 2; }));
	EXPECT_NE ("before the clean-up", ev->wave_views ()[0]->name ()) << "made again";
	EXPECT_FALSE (ev->pending_peak_rectangle ()->visible ());

	/* a late second notification for a channel shown already: the item
	 * waits beside the shown ones, and a third replaces it */
	rv->create_one_wave (0, false);
	rv->create_one_wave (0, false);
	EXPECT_EQ (2u, rv->wave_views ().size ());

	/* the zoom reaches the waveforms */
	zoom (1024);
	EXPECT_EQ (1024.0, rv->wave_views ()[1]->samples_per_pixel ());
	sl->hide ();
	ml->hide ();
}

TEST_F (WavesTest, ColoursByStateAndHiddenWaveforms)
{
	zoom (512);
	boost::shared_ptr<SORREL::AudioTrack> track = new_track ("Colours", 1);
	SORREL::Region::SourceList const srcs = tone ("colours", 1);
	boost::shared_ptr<SORREL::AudioRegion> r = add_region (track, srcs, "c", 0);
	std::unique_ptr<AudioTimeAxisView> lane = lane_for (track, 0);
	AudioRegionView* rv = view_of (*lane->audio_view (), r);
	ASSERT_TRUE (rv);
	ASSERT_TRUE (run_until ([&] { return rv->wave_views ().size () == 1; }));
	WaveView* w = rv->wave_views ()[0];
	UIConfiguration& cfg (UIConfiguration::instance ());
	uint32_t const f = cfg.color ("waveform fill");

	EXPECT_EQ (cfg.color ("clipped waveform"), w->clip_color ());
	EXPECT_EQ (cfg.color ("zero line"), w->zero_color ());
	rv->set_selected (true);
	EXPECT_EQ (with_alpha (cfg.color ("selected waveform fill"), 0xC0), w->fill_color ());
	EXPECT_EQ (with_alpha (cfg.color ("selected waveform outline"), 0xC0), w->outline_color ());
	rv->set_selected (false);
	r->set_muted (true);
	ASSERT_TRUE (run_until ([&] { return w->fill_color () == with_alpha (f, 0); })) << "muted: no fill";
	EXPECT_EQ (with_alpha (f, 0x50), w->outline_color ());
	r->set_muted (false);
	ASSERT_TRUE (run_until ([&] { return w->fill_color () != with_alpha (f, 0); }));
	EXPECT_EQ (w->fill_color (), w->outline_color ()) << "opaque: the mixed colour for both";

	/* the hatching is a checkerboard of two strengths of black */
	ASSERT_TRUE (rv->pending_peak_rectangle ()->pattern ());
	cairo_pattern_t* p = rv->pending_peak_rectangle ()->pattern ()->cobj ();
	cairo_surface_t* img = 0;
	ASSERT_EQ (CAIRO_STATUS_SUCCESS, cairo_pattern_get_surface (p, &img));
	ASSERT_EQ (CAIRO_SURFACE_TYPE_IMAGE, cairo_surface_get_type (img));
	EXPECT_EQ (CAIRO_EXTEND_REPEAT, cairo_pattern_get_extend (p));
	cairo_surface_flush (img);
	auto px = [&] (int x, int y) {
		return ((uint32_t const*) (cairo_image_surface_get_data (img) +
					   y * cairo_image_surface_get_stride (img)))[x];
	};
	EXPECT_EQ (0x40000000u, px (0, 0));
	EXPECT_EQ (0xA0000000u, px (4, 0));
	EXPECT_EQ (0xA0000000u, px (3, 7));
	EXPECT_EQ (0x40000000u, px (7, 7));

	/* with waveforms off, new ones start hidden, and come back when on;
	 * the lane's amplitude scale reaches waveforms made after it was set */
	ASSERT_EQ (0, lane->audio_view ()->set_amplitude_above_axis (2.0));
	EXPECT_EQ (2.0, w->amplitude_above_axis ());
	cfg.set_show_waveforms (false);
	EXPECT_FALSE (w->visible ());
	boost::shared_ptr<SORREL::AudioRegion> r2 = add_region (track, srcs, "hidden", 48000 * 6);
	AudioRegionView* hv = 0;
	ASSERT_TRUE (run_until ([&] {
		hv = view_of (*lane->audio_view (), r2);
		return hv && hv->wave_views ().size () == 1;
	}));
	EXPECT_FALSE (hv->wave_views ()[0]->visible ());
	EXPECT_EQ (2.0, hv->wave_views ()[0]->amplitude_above_axis ());
	cfg.set_show_waveforms (true);
	EXPECT_TRUE (hv->wave_views ()[0]->visible ());
	EXPECT_TRUE (w->visible ());
	lane->hide ();
}

/* A steady tone fills every column between its peaks: what shows on screen
 * is a band of the waveform's colour as high as the tone is loud, and a
 * silent stretch after it shows the zero line alone. */
TEST_F (WavesTest, ASteadyToneShowsAsABandAsHighAsItIsLoud)
{
	zoom (256);
	UIConfiguration& cfg (UIConfiguration::instance ());
	cfg.set_waveform_scale (SORREL::Linear);
	std::string const wav = home + "/steady.wav";
	write_wav (wav, 48000 * 4, 1,
		   [] (int i, int) { return i < 48000 * 2 ? 0.5 * sin (2 * M_PI * 440 * i / 48000.0) : 0.0; });
	std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs = s->media ().import_audio_file (wav);
	boost::shared_ptr<SORREL::AudioTrack> track = new_track ("Steady", 1);
	boost::shared_ptr<SORREL::AudioRegion> r =
		add_region (track, SORREL::Region::SourceList (srcs.begin (), srcs.end ()), "steady", 0);
	/* the editor's own lane, as the program shows it */
	run_pending ();
	AudioTimeAxisView* lane = dynamic_cast<AudioTimeAxisView*> (ed->time_axis_view_from_stripable (track));
	ASSERT_TRUE (lane);
	ed->ensure_time_axis_view_is_visible (*lane, false);
	AudioRegionView* rv = view_of (*lane->audio_view (), r);
	ASSERT_TRUE (rv);
	ASSERT_TRUE (run_until ([&] { return rv->wave_views ().size () == 1; }));
	WaveView* w = rv->wave_views ()[0];
	ASSERT_TRUE (run_until ([&] {
		w->redraw ();
		run_pending ();
		return w->tiles_pending () == 0;
	}));
	for (int i = 0; i < 20; ++i) {
		run_pending ();
		g_usleep (10000);
	}
	screenshot ("waveform-steady-tone");

	Gtk::Widget& canvas = *ed->track_canvas ();
	auto pixel = [&] (double x, double y) {
		Duple const p = w->item_to_window (Duple (x, y));
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable> (canvas.get_window ()),
								    (int) p.x, (int) p.y, 1, 1);
		guint8 const* c = pb->get_pixels ();
		return (uint32_t) ((c[0] << 16) | (c[1] << 8) | c[2]);
	};
	/* the tone's columns against the silent ones two seconds in, row by
	 * row (the frame's gradient is the same along a row): they differ
	 * exactly on the rows between the tone's peaks. On the logarithmic
	 * scale the axis-to-edge range is 60 dB, so the tone at -6 dBFS fills
	 * nine tenths of each half and the band covers nearly all the frame. */
	int const h = (int) std::lrint (w->height ());
	double const half = (h - 1) / 2.0;
	int const zero = WaveView::zero_row (h, false);
	struct Scale {
		SORREL::WaveformScale scale;
		double deflection;
	};
	for (Scale const& sc :
	     { Scale { SORREL::Linear, 0.5 }, Scale { SORREL::Logarithmic, 1.0 + 20.0 * std::log10 (0.5) / 60.0 } }) {
		SCOPED_TRACE (sc.scale == SORREL::Linear ? "linear" : "logarithmic");
		cfg.set_waveform_scale (sc.scale);
		ASSERT_TRUE (run_until ([&] {
			w->redraw ();
			run_pending ();
			return w->tiles_pending () == 0;
		}));
		int const top = (int) std::lrint (half - sc.deflection * half),
			  bottom = (int) std::lrint (half + sc.deflection * half);
		for (double x : { 100.0, 200.0, 330.0 }) { // clear of the name
			SCOPED_TRACE (x);
			for (int y = 2; y < h - 2; ++y) {
				if (y == zero) {
					continue;
				}
				bool const band = y >= top && y <= bottom;
				bool const differs = pixel (x, y) != pixel (450.0, y);
				EXPECT_EQ (band, differs)
					<< "row " << y << " of " << h << ", band " << top << ".." << bottom;
			}
		}
		/* not a faint tint: the band stands out from the frame */
		uint32_t const in = pixel (200.0, top + 1), out = pixel (450.0, top + 1);
		int contrast = 0;
		for (int shift = 0; shift < 24; shift += 8) {
			contrast += std::abs ((int) ((in >> shift) & 0xff) - (int) ((out >> shift) & 0xff));
		}
		EXPECT_GT (contrast, 48) << std::hex << in << " against " << out;
	}
	EXPECT_NE (pixel (450.0, zero - 3), pixel (450.0, zero)) << "the zero line through the silence";

	/* the pointer entering the waveform enters its region view */
	ed->pointer ().set_entered_regionview (nullptr);
	GdkEvent enter = {};
	enter.type = GDK_ENTER_NOTIFY;
	w->Event (&enter);
	EXPECT_EQ (rv, ed->pointer ().entered_regionview ());
	cfg.set_waveform_scale (SORREL::Logarithmic);
}
