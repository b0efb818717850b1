/* SessionRender: the session's master bus output rendered block by block
 * into a callback (the export's), owned by the session
 * (Session::renderer ()). */

#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include <glibmm/threads.h>

#include "sorrel/types.h"

namespace SORREL {

class Session;

class SessionRender
{
public:
	explicit SessionRender (Session&);
	~SessionRender ();

	SessionRender (SessionRender const&) = delete;
	SessionRender& operator= (SessionRender const&) = delete;

	/* Rendering: the master bus output of [start, end), block by block,
	 * handed to the callback in the process thread with the engine
	 * freewheeling (in the calling thread when the engine does not run).
	 * The callback gets the master's output channels, the channel count,
	 * the block length and the block's position; returning non-zero stops
	 * the render. Runs the transport from start while it renders and puts
	 * it back afterwards. */
	typedef std::function<int (Sample const* const* channels, uint32_t n_channels, pframes_t nframes,
				   samplepos_t position)>
		RenderCallback;
	/* Starts a render and returns at once; 0 when started. */
	int start_render (samplepos_t start, samplepos_t end, RenderCallback const& cb,
			  std::function<void (bool completed)> const& finished = std::function<void (bool)> ());
	/* start_render from a defined state: with the process thread held,
	 * every route's processing is reset (see Route::reset_processing) and
	 * the render armed, so that no block runs between the two and the same
	 * session renders the same samples every time. Before its first block
	 * one second of silence runs through the routes (the transport
	 * stopped), so the processors' smoothed controls have reached their
	 * settings and told their latency when the render starts. Held, it
	 * returns once that has run and the paths' latency compensation is
	 * up to date (the port latencies are those of the render), and nothing
	 * runs until release_render. Not while the calling thread holds the
	 * process lock. */
	enum RenderStart {
		Settled,        // the silence first
		SettledAndHeld, // the silence, then held until release_render
		FromRest,       // no silence: the processors start from rest, as a roll after a reset does
	};
	int
	start_render_from_reset (samplepos_t start, samplepos_t end, RenderCallback const& cb,
				 std::function<void (bool completed)> const& finished = std::function<void (bool)> (),
				 RenderStart how = Settled);
	/* Lets a held render go on, to the end given (at least its start). */
	void release_render (samplepos_t end);
	/* The back end's thread, freewheeling between blocks: a held render
	 * waits here a while for its release. */
	void wait_while_render_held ();
	/* Renders and waits for the end; 0 when every block was rendered. */
	int render (samplepos_t start, samplepos_t end, RenderCallback const& cb);
	bool rendering () const { return _render_active.load (); }
	/* An export renders faster than real time and nobody sees its levels:
	 * while it runs the routes' meters are left alone. */
	void set_render_unmetered (bool yn) { _render_unmetered.store (yn, std::memory_order_relaxed); }
	bool render_unmetered () const
	{
		return _render_unmetered.load (std::memory_order_relaxed) &&
		       _render_active.load (std::memory_order_relaxed);
	}
	void cancel_render ()
	{
		_render_cancel = true;
		wake_held_render ();
	}
	/* A render is armed or running but no process thread runs it: the
	 * engine stopped or died, or runs another session. */
	bool render_orphaned () const;
	/* Ends the render for good: with the process lock held (so no block is
	 * under way) a render still armed or running is dropped as incomplete
	 * and the transport put back; its callbacks are not called again.
	 * True when there was one. Not while the calling thread holds the
	 * process lock, nor from a render callback. */
	bool end_render ();
	/* Samples rendered of the current (or last) render. */
	samplecnt_t render_processed () const { return _render_pos.load () - _render_start; }
	samplecnt_t render_total () const { return _render_end - _render_start; }

private:
	friend class Session;

	void finish_render (bool completed);

	Session& _session;
	std::atomic<bool> _render_active { false };
	std::atomic<bool> _render_unmetered { false };
	std::atomic<bool> _render_armed { false };
	std::atomic<bool> _render_cancel { false };
	std::atomic<samplepos_t> _render_pos { 0 };
	samplepos_t _render_start = 0;
	samplepos_t _render_end = 0;
	/* silence still to run before the first block; asked for by a render
	 * from reset, taken over when it is armed */
	samplecnt_t _render_preroll = 0;
	samplecnt_t _render_preroll_request = 0;
	/* renders in the calling thread while no engine runs the session */
	void render_here ();
	int reset_and_start_render (samplepos_t start, samplepos_t end, RenderCallback const& cb,
				    std::function<void (bool)> const& finished, RenderStart how);
	/* a held render idles after its silence until released */
	std::atomic<bool> _render_hold { false };
	void wake_held_render ();
	std::atomic<bool> _render_settled { false };
	samplepos_t _render_saved_position = 0;
	double _render_saved_speed = 0.0;
	RenderCallback _render_cb;
	std::function<void (bool)> _render_finished;
	std::atomic<bool> _render_done_flag { false };
	bool _render_completed = false;
	Glib::Threads::Mutex _render_lock;
	Glib::Threads::Cond _render_cond;
	std::vector<Sample const*> _master_ptrs;
};

} // namespace SORREL
