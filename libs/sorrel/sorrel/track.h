/* Track: a route that plays a playlist.
 *
 * Non-audio threads, except fill_buffers() (audio thread, through
 * Route::process). */
#pragma once

#include "sorrel/route.h"

namespace SORREL {

class Track : public Route
{
public:
	Track (Session&, std::string const& name, PresentationInfo::Flag, uint32_t n_channels);
	~Track () override;

	bool is_track () const override { return true; }

	/* Arms the track for recording (a switch, off at first and after a
	 * load: arming is not kept in the state). */
	boost::shared_ptr<AutomationControl> rec_enable_control () const override { return _record_enable_control; }

	boost::shared_ptr<Playlist> playlist () const { return _playlist; }
	/* Switches to another playlist (in the session's list). */
	int use_playlist (boost::shared_ptr<Playlist>);
	/* A new empty playlist named after the track. */
	int use_new_playlist ();

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

protected:
	boost::shared_ptr<Playlist> _playlist;
	std::atomic<Playlist*> _rt_playlist { nullptr };
	boost::shared_ptr<AutomationControl> _record_enable_control;
};

} // namespace SORREL
