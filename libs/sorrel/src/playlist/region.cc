#include "sorrel/audio_region.h"

#include <glibmm/threads.h>

#include <algorithm>
#include <cmath>

#include <kiln/xml++.h>

#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/source.h"

namespace SORREL {

template <class F>
void
Region::edit (F const& f)
{
	boost::shared_ptr<Playlist> pl = _playlist.lock ();
	if (pl) {
		Glib::Threads::RWLock::WriterLock lm (pl->_region_lock);
		f ();
	} else {
		f ();
	}
}

Region::Region (Session& s, SourceList const& srcs, samplepos_t start, samplecnt_t length, std::string const& name)
	: _session (s)
	, _sources (srcs)
	, _name (xml_valid_text (name))
	, _length (length)
	, _start (start)
{
	for (auto& src : _sources) {
		src->inc_use_count ();
	}
}

Region::Region (Session& s, SourceList const& srcs, XMLNode const& node)
	: _session (s)
	, _sources (srcs)
{
	for (auto& src : _sources) {
		src->inc_use_count ();
	}
	Region::set_state_locked (node, 0);
}

Region::~Region ()
{
	for (auto& src : _sources) {
		src->dec_use_count ();
	}
}

samplecnt_t
Region::source_length (uint32_t n) const
{
	boost::shared_ptr<Source> s = source (n);
	return s ? s->length () : 0;
}

boost::shared_ptr<Source>
Region::source (uint32_t n) const
{
	if (_sources.empty ()) {
		return boost::shared_ptr<Source> ();
	}
	return _sources[std::min<size_t> (n, _sources.size () - 1)];
}

void
Region::set_position (samplepos_t p)
{
	edit ([&] { _position = std::max<samplepos_t> (0, p); });
	if (boost::shared_ptr<Playlist> pl = _playlist.lock ()) {
		_session.maybe_update_session_range (_position, end ());
	}
}

void
Region::set_length (samplecnt_t l)
{
	const samplecnt_t most = source_length () - _start;
	edit ([&] { _length = std::max<samplecnt_t> (1, std::min (l, most)); });
}

void
Region::set_start (samplepos_t s)
{
	s = std::max<samplepos_t> (0, s);
	if (s + _length > source_length ()) {
		s = std::max<samplepos_t> (0, source_length () - _length);
	}
	edit ([&] { _start = s; });
}

void
Region::set_name (std::string const& n)
{
	/* saved with the session, whose file holds UTF-8 only */
	_name = xml_valid_text (n);
}

void
Region::set_muted (bool m)
{
	edit ([&] { _muted = m; });
}

XMLNode&
Region::get_state ()
{
	XMLNode* node = new XMLNode ("Region");
	node->set_property ("name", _name);
	node->set_property ("id", id ());
	node->set_property ("position", _position);
	node->set_property ("length", _length);
	node->set_property ("start", _start);
	node->set_property ("layer", _layer);
	node->set_property ("muted", _muted);
	node->set_property ("opaque", _opaque);
	node->set_property ("locked", _locked);
	for (uint32_t n = 0; n < _sources.size (); ++n) {
		node->set_property (("source-" + std::to_string (n)).c_str (), _sources[n]->id ());
	}
	return *node;
}

int
Region::set_state (XMLNode const& node, int version)
{
	int r = 0;
	edit ([&] { r = set_state_locked (node, version); });
	return r;
}

int
Region::set_state_locked (XMLNode const& node, int)
{
	Kiln::ID id;
	if (node.get_property ("id", id)) {
		_id = id;
	}
	node.get_property ("name", _name);
	node.get_property ("position", _position);
	node.get_property ("length", _length);
	node.get_property ("start", _start);
	node.get_property ("layer", _layer);
	node.get_property ("muted", _muted);
	node.get_property ("opaque", _opaque);
	node.get_property ("locked", _locked);
	/* never read outside the sources, whatever the file says */
	const samplecnt_t sl = source_length ();
	const samplepos_t start = _start, position = _position;
	const samplecnt_t length = _length;
	_start = std::min (std::max<samplepos_t> (0, _start), sl);
	_length = std::min (std::max<samplecnt_t> (0, _length), sl - _start);
	_position = std::max<samplepos_t> (0, _position);
	if (start != _start || length != _length || position != _position) {
		_session.note_repair ("regions reaching outside their sources or before zero were trimmed");
	}
	return 0;
}

/* AudioRegion */

AudioRegion::AudioRegion (Session& s, SourceList const& srcs, samplepos_t start, samplecnt_t length, std::string const& name)
	: Region (s, srcs, start, length, name)
{
}

AudioRegion::AudioRegion (Session& s, SourceList const& srcs, XMLNode const& node)
	: Region (s, srcs, node)
{
	read_gain (node);
}

boost::shared_ptr<AudioRegion>
AudioRegion::create (Session& s, SourceList const& srcs, std::string const& name, samplepos_t start, samplecnt_t length)
{
	if (srcs.empty ()) {
		throw Session::Failed ("a region needs at least one source");
	}
	for (auto const& src : srcs) {
		if (!boost::dynamic_pointer_cast<AudioSource> (src)) {
			throw Session::Failed ("an audio region needs audio sources");
		}
	}
	const samplecnt_t sl = srcs.front ()->length ();
	start = std::min (std::max<samplepos_t> (0, start), sl);
	if (length < 0 || start + length > sl) {
		length = sl - start;
	}
	return boost::shared_ptr<AudioRegion> (new AudioRegion (s, srcs, start, length, name));
}

boost::shared_ptr<AudioRegion>
AudioRegion::create (Session& s, XMLNode const& node)
{
	SourceList srcs;
	for (uint32_t n = 0; ; ++n) {
		Kiln::ID sid (uint64_t (0));
		if (!node.get_property (("source-" + std::to_string (n)).c_str (), sid)) {
			break;
		}
		boost::shared_ptr<Source> src = s.source_by_id (sid);
		if (!src || !boost::dynamic_pointer_cast<AudioSource> (src)) {
			std::string name;
			node.get_property ("name", name);
			throw Session::Failed ("region \"" + name + "\" uses a source (id " + sid.to_s () + ") that the session does not have");
		}
		srcs.push_back (src);
	}
	if (srcs.empty ()) {
		throw Session::Failed ("a region in the session file has no sources");
	}
	return boost::shared_ptr<AudioRegion> (new AudioRegion (s, srcs, node));
}

boost::shared_ptr<AudioSource>
AudioRegion::audio_source (uint32_t n) const
{
	return boost::dynamic_pointer_cast<AudioSource> (source (n));
}

void
AudioRegion::set_scale_amplitude (gain_t g)
{
	_scale_amplitude = std::max (0.f, g);
}

samplecnt_t
AudioRegion::read_at (Sample* buf, samplepos_t pos, samplecnt_t cnt, uint32_t chan) const
{
	if (_muted || _sources.empty ()) {
		return 0;
	}
	const samplepos_t s0 = std::max (pos, _position);
	const samplepos_t s1 = std::min (pos + cnt, end ());
	if (s1 <= s0) {
		return 0;
	}
	/* a mono region on a stereo track plays its channel on both */
	AudioSource const* src = static_cast<AudioSource const*> (_sources[std::min<size_t> (chan, _sources.size () - 1)].get ());
	Sample* dst = buf + (s0 - pos);
	const samplecnt_t want = s1 - s0;
	const samplecnt_t got = src->read (dst, _start + (s0 - _position), want);
	for (samplecnt_t i = got; i < want; ++i) {
		dst[i] = 0.f;
	}
	const gain_t g = _scale_amplitude.load ();
	if (g != 1.f) {
		for (samplecnt_t i = 0; i < want; ++i) {
			dst[i] *= g;
		}
	}
	return want;
}

Sample
AudioRegion::maximum_amplitude () const
{
	Sample m = 0.f;
	std::vector<Sample> buf (65536);
	for (uint32_t c = 0; c < n_channels (); ++c) {
		for (samplecnt_t done = 0; done < _length;) {
			samplecnt_t n = std::min<samplecnt_t> (65536, _length - done);
			std::fill (buf.begin (), buf.end (), 0.f);
			read_at (buf.data (), _position + done, n, c);
			for (samplecnt_t i = 0; i < n; ++i) {
				m = std::max (m, std::fabs (buf[i]));
			}
			done += n;
		}
	}
	return m;
}

XMLNode&
AudioRegion::get_state ()
{
	XMLNode& node = Region::get_state ();
	node.set_property ("type", std::string ("audio"));
	node.set_property ("scale-amplitude", scale_amplitude ());
	return node;
}

int
AudioRegion::set_state (XMLNode const& node, int version)
{
	if (Region::set_state (node, version)) {
		return -1;
	}
	read_gain (node);
	return 0;
}

void
AudioRegion::read_gain (XMLNode const& node)
{
	float g;
	if (!node.get_property ("scale-amplitude", g)) {
		return;
	}
	if (g >= 0.f && std::isfinite (g)) {
		_scale_amplitude = g;
	} else {
		_session.note_repair ("region gains that were negative or not a number were left at their default");
	}
}

} // namespace SORREL
