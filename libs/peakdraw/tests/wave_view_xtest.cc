/* The waveform item drawn from a source's peaks: shapes, scales, clip
 * marks, the zero line, and tiles that outlive colour changes and zooms. */

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <glibmm/main.h>
#include <glibmm/miscutils.h>

#include "toolkit_fixture.h"

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/source_factory.h"

#include "tableau/canvas.h"

#include "peakdraw/wave_view.h"
#include "peakdraw/wave_view_cache.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelCanvas;
using namespace SorrelWaveView;

namespace {

/* 400 pixels at 256 samples a pixel: a sine of 0.5, silence, a sine of
 * 0.1 (-20 dB), and a square wave at full scale */
const int spp = 256;
const int H = 101; // half height 50
const double pi = 3.14159265358979;

float
sample (int i)
{
	const int px = i / spp;
	if (px < 100) {
		return (float) (0.5 * sin (2 * pi * i / 64.0));
	} else if (px < 200) {
		return 0.f;
	} else if (px < 300) {
		return (float) (0.1 * sin (2 * pi * i / 64.0));
	}
	return (i / 32) % 2 ? -1.f : 1.f;
}

const uint32_t fill = 0x0000ffff, outline = 0x00c000ff, clipc = 0xff0000ff, zero = 0xffa000ff;

struct OffscreenCanvas : public Canvas {
	void request_redraw (Rect const&) override { ++redraws; }
	Rect visible_area () const override { return Rect (0, 0, 420, 4 * (H + 10)); }
	int redraws = 0;
};

class WaveViewTest : public SorrelTest::SessionTest
{
protected:
	void SetUp () override
	{
		init_toolkit ();
		SorrelTest::SessionTest::SetUp ();
		session = make_session ("Waves");
		std::vector<float> data (400 * spp);
		for (size_t i = 0; i < data.size (); ++i) {
			data[i] = sample ((int) i);
		}
		source = AudioFileSource::create (*session, "wave", data.data (), (samplecnt_t) data.size ());
		AudioSource::_build_peakfiles = true;
		AudioSource::_build_missing_peakfiles = true;
		ASSERT_EQ (0, SourceFactory::setup_peakfile (source, false));
		ASSERT_FALSE (source->peak_path ().empty ());
		region = AudioRegion::create (*session, Region::SourceList { source }, "wave");
		image = Cairo::ImageSurface::create (Cairo::FORMAT_ARGB32, 420, 4 * (H + 10));
	}
	void TearDown () override
	{
		views.clear ();
		canvas.root ()->clear (true);
		region.reset ();
		source.reset ();
		session.reset ();
		AudioSource::_build_peakfiles = false;
		AudioSource::_build_missing_peakfiles = false;
		SorrelTest::SessionTest::TearDown ();
	}

	WaveView* add (int row)
	{
		WaveView* v = new WaveView (canvas.root (), region);
		v->set_position (Duple (0, row * (H + 10)));
		v->set_height (H);
		v->set_samples_per_pixel (spp);
		v->set_fill_color (fill);
		v->set_outline_color (outline);
		v->set_clip_color (clipc);
		v->set_zero_color (zero);
		v->set_show_zero_line (true);
		views.push_back (v);
		return v;
	}

	/* renders until every tile has come (generously bounded: the tiles'
	 * threads run slowly on a busy machine) */
	void render ()
	{
		for (int i = 0; i < 30000; ++i) {
			Cairo::RefPtr<Cairo::Context> c = Cairo::Context::create (image);
			c->set_source_rgb (1, 1, 1);
			c->paint ();
			canvas.render (Rect (0, 0, 420, 4 * (H + 10)), c);
			bool pending = false;
			for (WaveView* v : views) {
				pending = pending || v->tiles_pending () > 0;
			}
			if (!pending) {
				return;
			}
			while (Glib::MainContext::get_default ()->iteration (false)) {
			}
			Glib::usleep (1000);
		}
		ADD_FAILURE () << "tiles never came";
	}

	/* 0xRRGGBBAA of the pixel (x, y) of row */
	uint32_t px (int row, int x, int y)
	{
		image->flush ();
		const uint32_t p =
			((uint32_t const*) (image->get_data () + (row * (H + 10) + y) * image->get_stride ()))[x];
		return ((p & 0xffffff) << 8) | (p >> 24);
	}

	void save (std::string const& name)
	{
		const char* dir = getenv ("MZ_SCREENSHOT_DIR");
		image->write_to_png (Glib::build_filename (dir ? dir : tmp.path (), name));
	}

	std::unique_ptr<Session> session;
	boost::shared_ptr<AudioFileSource> source;
	boost::shared_ptr<AudioRegion> region;
	OffscreenCanvas canvas;
	std::vector<WaveView*> views;
	Cairo::RefPtr<Cairo::ImageSurface> image;
};

const uint32_t white = 0xffffffff;

} // namespace

TEST_F (WaveViewTest, ShapesScalesClipMarksAndTheZeroLine)
{
	WaveView* normal = add (0);
	WaveView* rectified = add (1);
	rectified->set_shape (WaveView::Rectified);
	WaveView* log = add (2);
	log->set_logscaled (true);
	WaveView* loud = add (3);
	loud->set_amplitude_above_axis (2.0);
	loud->set_show_zero_line (false);
	render ();
	save ("wave_views.png");

	struct Probe {
		const char* what;
		int row, x, y;
		uint32_t colour;
	};
	/* x 50: the 0.5 sine, 150: silence, 250: the 0.1 sine, 350: full scale */
	const std::vector<Probe> probes = {
		{ "normal: above the peak", 0, 50, 20, white },
		{ "normal: the peak's edge", 0, 50, 25, outline },
		{ "normal: inside", 0, 50, 40, fill },
		{ "normal: the trough's edge", 0, 50, 75, outline },
		{ "normal: below the trough", 0, 50, 80, white },
		{ "normal: the zero line in silence", 0, 150, 50, zero },
		{ "normal: nothing else in silence", 0, 150, 45, white },
		{ "normal: -20 dB is small", 0, 250, 40, white },
		{ "normal: a clip mark at the top", 0, 350, 1, clipc },
		{ "normal: a clip mark at the bottom", 0, 350, 99, clipc },
		{ "normal: full scale inside", 0, 350, 20, fill },
		{ "rectified: up from the bottom", 1, 50, 90, fill },
		{ "rectified: the peak's edge", 1, 50, 50, outline },
		{ "rectified: above the peak", 1, 50, 45, white },
		{ "rectified: the zero line at the bottom", 1, 150, 100, zero },
		{ "rectified: clipped at the top", 1, 350, 1, clipc },
		{ "logarithmic: -20 dB two thirds up", 2, 250, 20, fill },
		{ "logarithmic: not above", 2, 250, 14, white },
		{ "logarithmic: -6 dB higher still", 2, 50, 12, fill },
		{ "twice the amplitude: 0.5 reaches the edge", 3, 50, 1, fill },
		{ "twice the amplitude: no zero line, the outline of silence", 3, 150, 50, outline },
		{ "twice the amplitude: the view's gain marks no clip", 3, 50, 2, fill },
	};
	for (Probe const& p : probes) {
		EXPECT_EQ (px (p.row, p.x, p.y), p.colour) << p.what << std::hex << " got 0x" << px (p.row, p.x, p.y);
	}
	EXPECT_EQ (px (0, 405, 50), white) << "nothing past the region's end";

	WaveView::set_global_show_waveform_clipping (false);
	render ();
	EXPECT_EQ (px (0, 350, 0), outline) << "no clip marks when they are off";
	WaveView::set_global_show_waveform_clipping (true);

	/* the region's gain does count for clipping */
	region->set_scale_amplitude (2.f);
	normal->gain_changed ();
	render ();
	EXPECT_EQ (px (0, 50, 0), clipc) << "0.5 times a gain of 2 clips";
	EXPECT_EQ (px (0, 250, 45), fill) << "and the quiet part grows";
}

TEST_F (WaveViewTest, TilesOutliveColourChangesScrollingAndZooms)
{
	WaveView* v = add (0);
	render ();
	const uint64_t drawn = WaveViewCache::instance ().tiles_drawn ();
	EXPECT_GT (drawn, 0u);

	v->set_fill_color (0x800080ff);
	v->set_outline_color (0x800080ff);
	v->set_zero_color (0x000000ff);
	render ();
	EXPECT_EQ (px (0, 50, 40), 0x800080ffu) << "the new colour";
	EXPECT_EQ (px (0, 150, 50), 0x000000ffu);
	EXPECT_EQ (WaveViewCache::instance ().tiles_drawn (), drawn) << "a colour draws no tile again";

	v->set_samples_per_pixel (2 * spp);
	render ();
	const uint64_t zoomed = WaveViewCache::instance ().tiles_drawn ();
	EXPECT_GT (zoomed, drawn);
	EXPECT_EQ (px (0, 25, 40), 0x800080ffu) << "the first part, half as wide";
	EXPECT_EQ (px (0, 75, 45), white) << "the silence";
	v->set_samples_per_pixel (spp);
	render ();
	EXPECT_EQ (WaveViewCache::instance ().tiles_drawn (), zoomed) << "back to the first zoom: its tiles were kept";
	EXPECT_EQ (px (0, 50, 40), 0x800080ffu);

	/* a second view of the same stretch shares the tiles */
	add (1)->set_fill_color (fill);
	render ();
	EXPECT_EQ (WaveViewCache::instance ().tiles_drawn (), zoomed);
	EXPECT_EQ (px (1, 50, 40), fill);
}

namespace {

/* the colour c at alpha a over the colour below (both 0xRRGGBBAA, below
 * opaque) */
uint32_t
over (uint32_t below, uint32_t c)
{
	const double a = (c & 0xff) / 255.0;
	uint32_t r = 0xff;
	for (int shift = 8; shift < 32; shift += 8) {
		const double v = ((c >> shift) & 0xff) * a + ((below >> shift) & 0xff) * (1.0 - a);
		r |= (uint32_t) std::lrint (v) << shift;
	}
	return r;
}

/* every channel within one step of the other's */
::testing::AssertionResult
near (uint32_t got, uint32_t want)
{
	for (int shift = 0; shift < 32; shift += 8) {
		if (std::abs ((int) ((got >> shift) & 0xff) - (int) ((want >> shift) & 0xff)) > 1) {
			char m[64];
			snprintf (m, sizeof (m), "0x%08x is not 0x%08x", got, want);
			return ::testing::AssertionFailure () << m;
		}
	}
	return ::testing::AssertionSuccess ();
}

} // namespace

/* Translucent colours show what is below them: fill, outline, clip marks
 * and the zero line each over what is drawn before it, as selected,
 * dragged and transparent regions have them; the gradient darkens the
 * fill towards the axis. */
TEST_F (WaveViewTest, TranslucentColoursAndTheGradientOverWhatIsBelow)
{
	const uint32_t tfill = 0x0000ff80, toutline = 0x00c000c0, tclip = 0xff000080, tzero = 0xffa00060;
	WaveView* v = add (0);
	v->set_fill_color (tfill);
	v->set_outline_color (toutline);
	v->set_clip_color (tclip);
	v->set_zero_color (tzero);
	WaveView* shifted = add (1);
	shifted->set_fill_color (tfill);
	shifted->set_zero_color (tzero);
	shifted->set_start_shift (0.5);
	render ();
	save ("wave_views_translucent.png");

	const uint32_t filled = over (white, tfill), edge = over (filled, toutline);
	struct Probe {
		const char* what;
		int row, x, y;
		uint32_t want;
	} const probes[] = {
		{ "inside: the fill over the frame", 0, 50, 40, filled },
		{ "the peak's edge: the outline over the fill", 0, 50, 25, edge },
		{ "silence: the zero line over the outline over the fill", 0, 150, 50, over (edge, tzero) },
		{ "a clip mark over the outline", 0, 350, 0, over (edge, tclip) },
		{ "a clip mark over the fill", 0, 350, 1, over (filled, tclip) },
		{ "half a pixel on: the zero line over the outline", 1, 150, 50, over (over (filled, outline), tzero) },
		{ "half a pixel on: the fill", 1, 50, 40, filled },
	};
	for (Probe const& p : probes) {
		EXPECT_TRUE (near (px (p.row, p.x, p.y), p.want)) << p.what;
	}
	EXPECT_EQ (px (0, 150, 45), white) << "nothing around the zero line";

	WaveView::set_global_gradient_depth (0.5);
	v->set_fill_color (fill);
	render ();
	/* the square wave fills the whole height: near its top the fill's
	 * own colour, darker down to half as bright at the axis */
	const uint32_t edge_blue = px (0, 350, 4) >> 8, mid_blue = px (0, 350, 25) >> 8,
		       axis_blue = px (0, 350, 48) >> 8;
	EXPECT_GE (edge_blue, 0xf0u) << "near the edge";
	EXPECT_LT (mid_blue, edge_blue - 0x20) << "half way";
	EXPECT_LT (axis_blue, mid_blue - 0x20) << "by the axis";
	EXPECT_GE (axis_blue, 0x80u) << "no darker than half";
	WaveView::set_global_gradient_depth (0.0);
	render ();
	EXPECT_EQ (px (0, 350, 48), fill) << "no gradient";
}

/* The region may change under a view without telling it: a frame shows
 * the region as it is then. */
TEST_F (WaveViewTest, FramesFollowTheRegionUntold)
{
	add (0);
	render ();
	ASSERT_EQ (px (0, 50, 40), fill);
	struct Step {
		const char* what;
		std::function<void ()> change;
		int x, y;
		uint32_t want;
	} const steps[] = {
		{ "the gain raised: the 0.5 sine clips", [this] { region->set_scale_amplitude (2.f); }, 50, 0, clipc },
		{ "and lowered again", [this] { region->set_scale_amplitude (1.f); }, 50, 0, white },
		{ "the end trimmed", [this] { region->set_length (300 * spp); }, 350, 20, white },
		{ "the start moved: the square wave at 250", [this] { region->set_start (100 * spp); }, 250, 20, fill },
		{ "and the sine's place is silent", [] {}, 50, 40, white },
	};
	for (Step const& s : steps) {
		s.change ();
		render ();
		EXPECT_EQ (px (0, s.x, s.y), s.want) << s.what << std::hex << " got 0x" << px (0, s.x, s.y);
	}
}

/* Every tile dropped from the cache gives back its bytes, its coloured
 * images' too; a view shows its tiles again once they are drawn anew. */
TEST_F (WaveViewTest, DroppedTilesGiveBackTheirBytesAndComeBack)
{
	WaveViewCache& cache = WaveViewCache::instance ();
	WaveView* v = add (0);
	add (1)->set_fill_color (0x800080ff);
	render ();
	v->set_fill_color (0x008080ff);
	render ();
	EXPECT_GT (cache.bytes (), 0u);
	const uint64_t size = cache.size ();
	cache.set_size (0);
	EXPECT_EQ (cache.bytes (), 0u) << "no tile kept";
	cache.set_size (size);
	const uint64_t drawn = cache.tiles_drawn ();
	render ();
	EXPECT_GT (cache.tiles_drawn (), drawn) << "drawn again";
	EXPECT_EQ (px (0, 50, 40), 0x008080ffu);
	EXPECT_EQ (px (1, 50, 40), 0x800080ffu);
}

/* A region ending inside a pixel shows its waveform's last column in
 * part, as much as the region covers of it, wherever the view sits. */
TEST_F (WaveViewTest, AWaveformEndingInsideAPixelCoversItInPart)
{
	struct {
		const char* what;
		double end; // pixels
		Duple at;   // the view's place
	} const cases[] = {
		{ "a quarter", 350.25, Duple (0, 0) },
		{ "three quarters", 350.75, Duple (0, 0) },
		{ "a quarter, the view a whole pixel on", 350.25, Duple (3, 0) },
	};
	for (auto const& c : cases) {
		region->set_length ((samplecnt_t) std::lrint (c.end * spp));
		WaveView* v = add (0);
		v->set_position (c.at);
		render ();
		const int x = (int) c.at.x + 350;
		const uint32_t part = over (white, (fill & ~0xffu) | (uint32_t) std::lrint ((c.end - 350) * 255));
		EXPECT_EQ (px (0, x - 1, 20), fill) << c.what << ": the column before";
		EXPECT_TRUE (near (px (0, x, 20), part)) << c.what << ": the last column";
		EXPECT_EQ (px (0, x + 1, 20), white) << c.what << ": past the end";
		delete v;
		views.clear ();
	}
}

/* The clip level is the program's: a new one redraws every view with
 * its marks where samples now reach it, the same one again (as each new
 * region view sets it) redraws nothing. */
TEST_F (WaveViewTest, AChangedClipLevelRedrawsEveryViewTheSameOneNone)
{
	const double before = 20.0 * std::log10 (WaveView::clip_level ());
	add (0);
	add (1)->set_shape (WaveView::Rectified);
	render ();
	ASSERT_EQ (px (0, 50, 25), outline) << "the 0.5 sine does not clip at first";

	int redraws = canvas.redraws;
	WaveView::set_clip_level (-6.5); // below 0.5
	EXPECT_GE (canvas.redraws, redraws + 2) << "both views redraw";
	render ();
	save ("wave_views_clip_level.png");
	struct Probe {
		const char* what;
		int row, x, y;
		uint32_t colour;
	} const probes[] = {
		{ "normal: the 0.5 sine's peak clips", 0, 50, 25, clipc },
		{ "normal: and its trough", 0, 50, 75, clipc },
		{ "normal: inside stays filled", 0, 50, 40, fill },
		{ "normal: -20 dB shows its edge, no mark", 0, 250, 45, outline },
		{ "rectified: the 0.5 sine clips", 1, 50, 50, clipc },
		{ "normal: full scale still clips", 0, 350, 1, clipc },
	};
	for (Probe const& p : probes) {
		EXPECT_EQ (px (p.row, p.x, p.y), p.colour) << p.what << std::hex << " got 0x" << px (p.row, p.x, p.y);
	}

	redraws = canvas.redraws;
	WaveView::set_clip_level (-6.5);
	EXPECT_EQ (canvas.redraws, redraws) << "the same level redraws nothing";

	WaveView::set_clip_level (before);
	EXPECT_GE (canvas.redraws, redraws + 2);
	render ();
	EXPECT_EQ (px (0, 50, 25), outline) << "the marks go with the old level back";
	EXPECT_EQ (px (0, 350, 1), clipc);
}
