#include "sorrel/track.h"

#include <kiln/xml++.h>

#include "sorrel/playlist.h"
#include "sorrel/session.h"

namespace SORREL {

Track::Track (Session& s, std::string const& name, PresentationInfo::Flag f, uint32_t n_channels)
	: Route (s, name, f, n_channels)
{
	ParameterDescriptor d (RecEnableAutomation);
	d.lower = 0.f;
	d.upper = 1.f;
	d.normal = 0.f;
	d.toggled = true;
	_record_enable_control.reset (new AutomationControl ("rec-enable", d));
}

Track::~Track ()
{
	if (_playlist) {
		_playlist->release ();
	}
}

int
Track::use_playlist (boost::shared_ptr<Playlist> p)
{
	if (!p) {
		return -1;
	}
	if (p == _playlist) {
		return 0;
	}
	_session.playlists ().add (p);
	p->use ();
	boost::shared_ptr<Playlist> old = _playlist;
	_playlist = p;
	{
		/* the process thread must not be inside the old one when it goes */
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		_rt_playlist.store (p.get ());
	}
	if (old) {
		old->release ();
	}
	_session.set_dirty ();
	return 0;
}

int
Track::use_new_playlist ()
{
	std::string base = name ();
	std::string n = base;
	for (int i = 1; _session.playlists ().by_name (n); ++i) {
		n = base + "." + std::to_string (i);
	}
	return use_playlist (boost::shared_ptr<Playlist> (new Playlist (_session, n)));
}

XMLNode&
Track::get_state ()
{
	XMLNode& node = Route::get_state ();
	if (_playlist) {
		node.set_property ("audio-playlist", _playlist->id ());
	}
	return node;
}

int
Track::set_state (XMLNode const& node, int version)
{
	if (Route::set_state (node, version)) {
		return -1;
	}
	Kiln::ID pid (uint64_t (0));
	if (node.get_property ("audio-playlist", pid)) {
		boost::shared_ptr<Playlist> p = _session.playlists ().by_id (pid);
		if (!p) {
			throw Session::Failed ("track \"" + name () + "\" uses a playlist (id " + pid.to_s () + ") that the session does not have");
		}
		use_playlist (p);
	}
	return 0;
}

} // namespace SORREL
