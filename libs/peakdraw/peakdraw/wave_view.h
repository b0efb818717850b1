/* WaveView: the waveform of one channel of an audio region, a canvas item.
 *
 * Drawn from the source's peaks (SORREL::AudioSource::read_peaks) into
 * image tiles of tile_width pixels by the cache's drawing threads, never
 * in the GUI thread; a tile that is not drawn yet shows nothing and the
 * item redraws itself when it arrives. Tiles hold masks (fill, outline,
 * clip marks), so colours, the zero line and the gradient are applied as
 * they are shown (in images coloured once for each look and kept with
 * the tile) and a change of colour draws no tile again. Tiles are shared
 * by every item showing the same stretch of a source in the same way, and
 * kept (most recently used first, up to the image cache size) across
 * scrolling and zooming. An item keeps the tiles it showed last, so a
 * frame of the same tiles looks none up.
 *
 * Amplitude: the region's gain times the item's amplitude above the axis;
 * linear, or logarithmic (a 60 dB range from the axis to the edge). Normal
 * waveforms have their axis in the middle; rectified ones show the larger
 * absolute value of each pixel up from the bottom. A pixel holding a
 * sample at or above the clip level (the region's gain applied, not the
 * view's amplitude) gets a clip mark at its edge.
 *
 * GUI thread only, except where said. */
#pragma once

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "tableau/item.h"

namespace SORREL {
class AudioRegion;
class AudioSource;
} // namespace SORREL

namespace SorrelWaveView {

class WaveViewCache;
struct WaveTile;

class WaveView : public SorrelCanvas::Item
{
public:
	enum Shape {
		Normal = 0,
		Rectified = 1,
	};

	static const int tile_width = 256;

	WaveView (SorrelCanvas::Container* parent, boost::shared_ptr<SORREL::AudioRegion>);
	~WaveView () override;

	void render (SorrelCanvas::Rect const& area, Cairo::RefPtr<Cairo::Context> const&) const override;
	void prepare_for_render (SorrelCanvas::Rect const& area) const override;
	SorrelCanvas::Rect bounding_box (bool for_own_purposes = false) const override;

	void set_channel (int);
	void set_samples_per_pixel (double);
	void set_height (SorrelCanvas::Coord);
	void set_show_zero_line (bool);
	/* pixels the waveform starts right of the item's left edge */
	void set_start_shift (double);
	void set_shape (Shape);
	void set_logscaled (bool);
	void set_fill_color (uint32_t);
	void set_outline_color (uint32_t);
	void set_clip_color (uint32_t);
	void set_zero_color (uint32_t);
	void set_amplitude_above_axis (double);
	/* the region's gain or extent changed */
	void gain_changed ();
	void region_resized ();
	/* the source's samples changed in place (a tape written over): the
	 * waveform is drawn again from its peaks as they are now */
	void source_changed ();

	int channel () const { return _channel; }
	double samples_per_pixel () const { return _samples_per_pixel; }
	double height () const { return _height; }
	Shape shape () const { return _shape; }
	bool logscaled () const { return _logscaled; }
	bool show_zero_line () const { return _show_zero_line; }
	double start_shift () const { return _start_shift; }
	double amplitude_above_axis () const { return _amplitude_above_axis; }
	uint32_t fill_color () const { return _fill_color; }
	uint32_t outline_color () const { return _outline_color; }
	uint32_t clip_color () const { return _clip_color; }
	uint32_t zero_color () const { return _zero_color; }

	/* Program-wide settings. The shape and scale ones set every item's
	 * (later items take theirs at construction); the clip level is in dB
	 * below full scale. */
	static void set_clip_level (double dB);
	static double clip_level () { return _clip_level; }
	static void set_global_shape (Shape);
	static void set_global_logscaled (bool);
	static void set_global_gradient_depth (double);
	static double global_gradient_depth () { return _gradient_depth; }
	static void set_global_show_waveform_clipping (bool);
	static bool global_show_waveform_clipping () { return _show_clipping; }
	static void set_image_cache_size (uint64_t bytes);

	/* tiles of what was last drawn that are still being made */
	int tiles_pending () const { return _pending; }

	/* the row of the zero line in a waveform h pixels high */
	static int zero_row (int h, bool rectified) { return rectified ? h - 1 : (int) std::lrint ((h - 1) / 2.0); }

private:
	friend class WaveViewCache;
	struct TileKey;
	TileKey key_for (int tile) const;
	double width () const;
	/* the tile of that index, kept from the last frame while what it
	 * shows is the same, otherwise from the cache; null without one */
	boost::shared_ptr<WaveTile> tile (int) const;
	/* the last tiles in index order from _first_tile, and what they
	 * were made for: anything a tile's key is made of */
	struct Inputs {
		SORREL::AudioSource const* source = nullptr;
		int64_t start = 0, length = 0;
		double spp = 0, height = 0, gain = 0, amplitude = 0, clip = 0;
		int shape = 0;
		bool logscaled = false;
		bool operator== (Inputs const&) const;
	};
	Inputs inputs () const;
	/* forgets the tiles kept when what they were made for changed */
	void keep_tiles_for_now () const;
	/* the part of area the item covers and the tiles under it, widened by
	 * margin tiles each side (t1 < t0 when none); false when the item is
	 * not under area */
	bool tiles_under (SorrelCanvas::Rect const& area, int margin, SorrelCanvas::Rect& r, int& t0, int& t1) const;
	/* keeps the tiles t0 to t1 (and a few more) from now on */
	void keep_tiles (int t0, int t1) const;
	mutable Inputs _tiles_for;
	mutable int _first_tile = 0;
	mutable std::vector<boost::weak_ptr<WaveTile>> _tiles;
	void changed ();
	/* a drawing thread finished tiles: show those that were missing */
	void tiles_arrived ();

	void find_source ();

	boost::shared_ptr<SORREL::AudioRegion> _region;
	int _channel = 0;
	/* the channel's source and its id */
	boost::shared_ptr<SORREL::AudioSource> _source;
	std::string _source_id;
	double _samples_per_pixel = 256.0;
	double _height = 64.0;
	bool _show_zero_line = true;
	double _start_shift = 0.0;
	Shape _shape;
	bool _logscaled;
	double _amplitude_above_axis = 1.0;
	uint32_t _fill_color = 0x000000ff;
	uint32_t _outline_color = 0x000000ff;
	uint32_t _clip_color = 0xff0000ff;
	uint32_t _zero_color = 0x000000ff;
	mutable int _pending = 0;

	static double _clip_level;
	static Shape _global_shape;
	static bool _global_logscaled;
	static double _gradient_depth;
	static bool _show_clipping;
	static std::set<WaveView*>& all ();
};

} // namespace SorrelWaveView
