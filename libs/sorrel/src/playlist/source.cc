#include "sorrel/audio_file_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <sndfile.h>

#include <kiln/xml++.h>

#include "sorrel/session.h"

namespace SORREL {

Source::Source (Session& s, std::string const& name)
	: _session (s)
	, _name (name)
{
}

Source::~Source ()
{
}

XMLNode&
Source::get_state ()
{
	XMLNode* node = new XMLNode ("Source");
	node->set_property ("name", _name);
	node->set_property ("id", id ());
	return *node;
}

int
Source::set_state (XMLNode const& node, int)
{
	node.get_property ("name", _name);
	Kiln::ID id;
	if (node.get_property ("id", id)) {
		_id = id;
	}
	return 0;
}

AudioFileSource::AudioFileSource (Session& s, std::string const& path)
	: AudioSource (s, Glib::path_get_basename (path))
	, _path (Glib::path_is_absolute (path) ? path : Glib::build_filename (s.audio_path (), path))
{
	load ();
}

AudioFileSource::AudioFileSource (Session& s, XMLNode const& node)
	: AudioSource (s, "")
{
	set_state (node, 0);
	if (_name.empty ()) {
		throw Failed ("a source in the session file has no name");
	}
	std::string file;
	if (!node.get_property ("file", file) || file.empty ()) {
		file = _name;
	}
	_path = Glib::path_is_absolute (file) ? file : Glib::build_filename (s.audio_path (), file);
	load ();
}

AudioFileSource::~AudioFileSource ()
{
}

void
AudioFileSource::load ()
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	SNDFILE* sf = sf_open (_path.c_str (), SFM_READ, &info);
	if (!sf) {
		throw Failed ("cannot open audio file \"" + _path + "\": " + sf_strerror (nullptr));
	}
	if (info.channels < 1 || info.frames < 0) {
		sf_close (sf);
		throw Failed ("audio file \"" + _path + "\" has no audio");
	}
	_file_rate = (float) info.samplerate;
	std::vector<Sample> buf ((size_t) 8192 * info.channels);
	_data.clear ();
	_data.reserve ((size_t) info.frames);
	/* a multichannel file serves its first channel; the session keeps one
	 * file per channel */
	for (;;) {
		sf_count_t n = sf_readf_float (sf, buf.data (), 8192);
		if (n <= 0) {
			break;
		}
		for (sf_count_t i = 0; i < n; ++i) {
			_data.push_back (buf[(size_t) i * info.channels]);
		}
	}
	sf_close (sf);
}

samplecnt_t
AudioFileSource::read (Sample* dst, samplepos_t start, samplecnt_t cnt) const
{
	const samplecnt_t len = length ();
	if (start < 0 || start >= len || cnt <= 0) {
		return 0;
	}
	const samplecnt_t n = std::min (cnt, len - start);
	memcpy (dst, _data.data () + start, sizeof (Sample) * (size_t) n);
	return n;
}

Sample
AudioFileSource::max_amplitude () const
{
	Sample m = 0.f;
	for (Sample v : _data) {
		m = std::max (m, std::fabs (v));
	}
	return m;
}

XMLNode&
AudioFileSource::get_state ()
{
	XMLNode& node = Source::get_state ();
	node.set_property ("type", std::string ("audio"));
	std::string dir = _session.audio_path ();
	std::string file = _path;
	/* files inside the session are named relative to it, so the folder
	 * can be moved */
	if (Glib::path_get_dirname (_path) == Glib::path_get_dirname (Glib::build_filename (dir, "x"))) {
		file = Glib::path_get_basename (_path);
	}
	node.set_property ("file", file);
	return node;
}

int
AudioFileSource::set_state (XMLNode const& node, int version)
{
	return Source::set_state (node, version);
}

boost::shared_ptr<AudioFileSource>
AudioFileSource::create (Session& s, std::string const& name, Sample const* data, samplecnt_t cnt)
{
	std::string dir = s.audio_path ();
	std::string base = name;
	std::string::size_type dot = base.rfind ('.');
	if (dot != std::string::npos && dot > 0) {
		base = base.substr (0, dot);
	}
	for (char& c : base) {
		if (c == '/' || c == '\\' || c == ':') {
			c = '_';
		}
	}
	std::string path = Glib::build_filename (dir, base + ".wav");
	for (int n = 1; Glib::file_test (path, Glib::FILE_TEST_EXISTS); ++n) {
		path = Glib::build_filename (dir, base + "-" + std::to_string (n) + ".wav");
	}

	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = (int) s.sample_rate ();
	info.channels = 1;
	switch (s.native_file_data_format ()) {
	case FormatInt16: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16; break;
	case FormatInt24: info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24; break;
	default:          info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT; break;
	}
	std::string tmp = path + ".tmp";
	SNDFILE* sf = sf_open (tmp.c_str (), SFM_WRITE, &info);
	if (!sf) {
		throw Failed ("cannot write audio file \"" + tmp + "\": " + sf_strerror (nullptr));
	}
	sf_count_t done = 0;
	while (done < cnt) {
		sf_count_t n = sf_writef_float (sf, data + done, std::min<sf_count_t> (cnt - done, 65536));
		if (n <= 0) {
			break;
		}
		done += n;
	}
	sf_write_sync (sf);
	sf_close (sf);
	if (done != cnt || rename (tmp.c_str (), path.c_str ()) != 0) {
		unlink (tmp.c_str ());
		throw Failed ("cannot write audio file \"" + path + "\" (disk full or not writable?)");
	}
	boost::shared_ptr<AudioFileSource> src (new AudioFileSource (s, path));
	return src;
}

} // namespace SORREL
