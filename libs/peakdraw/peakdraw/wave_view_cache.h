/* WaveViewCache: the image tiles of the waveforms, and the threads that
 * draw them.
 *
 * A tile is asked for in the GUI thread; when it is new it is queued for
 * a drawing thread, which reads the source's peaks and draws its masks,
 * then has the GUI thread show it (an idle call, through GLib's thread
 * safe idle queue). A drawn tile is shown as an image coloured from its
 * masks in the GUI thread, one for each look it is shown in (a few kept
 * with the tile), so a frame paints one image a tile. Drawn tiles are
 * kept, least recently used first out, while they fit the cache's size;
 * tiles being drawn are never dropped.
 *
 * get(), touch(), image(), set_size(), size() and bytes(): GUI thread
 * only. */
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <cairo.h>
#include <glib.h>

namespace SORREL {
class AudioSource;
}

namespace SorrelWaveView {

/* what a tile shows; equal keys show the same pixels */
struct WaveTileKey {
	std::string source; // the source's id
	int64_t start = 0;  // first sample of the source in the tile
	int64_t end = 0;    // past the last one (the region's end)
	double spp = 1.0;
	int height = 0;
	int shape = 0;
	bool logscaled = false;
	double amplitude = 1.0; // the region's gain times the view's
	double gain = 1.0;      // the region's gain, for the clip marks
	double clip = 1.0;      // linear clip level

	bool operator<(WaveTileKey const& o) const
	{
		return std::tie (source, start, end, spp, height, shape, logscaled, amplitude, gain, clip) <
		       std::tie (o.source, o.start, o.end, o.spp, o.height, o.shape, o.logscaled, o.amplitude, o.gain,
				 o.clip);
	}
};

/* the colours a tile is shown in */
struct WaveLook {
	uint32_t fill = 0;
	uint32_t outline = 0;
	uint32_t clip = 0;
	uint32_t zero = 0;
	double depth = 0.0;     // of the fill's gradient; 0 for a plain fill
	bool clips = false;     // clip marks shown
	bool zero_line = false; // the zero line across the whole tile
	/* the image ends in column edge, at edge_right (edge < edge_right <
	 * edge + 1), that column covered in part as an edge drawn there
	 * covers it; -1 for the whole image */
	int edge = -1;
	double edge_right = 0.0;

	bool operator== (WaveLook const& o) const
	{
		return fill == o.fill && outline == o.outline && clip == o.clip && zero == o.zero && depth == o.depth &&
		       clips == o.clips && zero_line == o.zero_line && edge == o.edge && edge_right == o.edge_right;
	}
};

struct WaveTile {
	explicit WaveTile (WaveTileKey const& k)
		: key (k)
	{
	}
	~WaveTile ();
	WaveTile (WaveTile const&) = delete;
	WaveTile& operator= (WaveTile const&) = delete;

	WaveTileKey const key;
	/* A8 masks, made by the drawing thread before ready is set */
	cairo_surface_t* fill = nullptr;
	cairo_surface_t* outline = nullptr;
	cairo_surface_t* clip = nullptr;
	/* any clip mark in it (set before ready): most tiles have none */
	bool clipped = false;
	std::atomic<bool> ready { false };
	uint64_t last_used = 0; // GUI thread
	/* the images in the looks shown lately (GUI thread) */
	struct Coloured {
		WaveLook look;
		cairo_surface_t* image;
		uint64_t last_used;
	};
	std::vector<Coloured> coloured;
	size_t bytes () const;
	static const size_t max_looks = 4;
};

class WaveViewCache
{
public:
	static WaveViewCache& instance ();

	/* the tile, drawn or on its way; null without a source */
	boost::shared_ptr<WaveTile> get (WaveTileKey const&, boost::shared_ptr<SORREL::AudioSource> const&);
	/* a tile got without get() is being used again */
	void touch (WaveTile& t) { t.last_used = ++_clock; }
	/* a drawn tile's ARGB image (premultiplied, tile_width x height) in
	 * a look; owned by the tile */
	cairo_surface_t* image (WaveTile&, WaveLook const&);

	/* the source's samples changed: its tiles are drawn again when next wanted */
	void forget_source (std::string const& source_id);

	void set_size (uint64_t bytes);
	uint64_t size () const { return _size; }
	/* bytes of the tiles kept */
	uint64_t bytes () const { return _bytes; }
	/* tiles the drawing threads have drawn since the program started */
	uint64_t tiles_drawn () const { return _drawn.load (); }

	/* draws a tile's masks; any thread */
	static void draw (WaveTile&, SORREL::AudioSource const&);

private:
	WaveViewCache ();
	struct Job {
		boost::shared_ptr<WaveTile> tile;
		boost::shared_ptr<SORREL::AudioSource> source;
	};
	void run ();
	void evict ();
	/* the tile keeps the image made for the look */
	cairo_surface_t* keep (WaveTile&, WaveLook const&, cairo_surface_t*);
	static gboolean arrived (gpointer);

	std::map<WaveTileKey, boost::shared_ptr<WaveTile>> _tiles;
	uint64_t _size = 100 * 1048576;
	uint64_t _bytes = 0;
	uint64_t _clock = 0;

	std::mutex _lock;
	std::condition_variable _wake;
	std::deque<Job> _jobs;
	std::atomic<bool> _idle_queued { false };
	std::atomic<uint64_t> _drawn { 0 };
};

} // namespace SorrelWaveView
