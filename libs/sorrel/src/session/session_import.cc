#include "sorrel/audio_region.h"
#include "sorrel/session.h"

#include <kiln/undo.h>

#include <cstring>

#include <glibmm/miscutils.h>
#include <samplerate.h>
#include <sndfile.h>

#include "sorrel/audio_file_source.h"

namespace SORREL {

std::vector<boost::shared_ptr<AudioFileSource>>
Session::import_audio_file (std::string const& path)
{
	SF_INFO info;
	std::string why;
	SNDFILE* sf = AudioFileSource::open_for_reading (path, info, why);
	if (!sf) {
		throw Failed ("Cannot import \"" + path + "\": " + why);
	}
	if (info.channels < 1 || info.channels > 64 || info.samplerate <= 0) {
		sf_close (sf);
		throw Failed ("Cannot import \"" + path + "\": unsupported channel count or rate");
	}
	const int nch = info.channels;
	std::vector<std::vector<Sample>> chans (nch);
	std::vector<Sample> buf ((size_t) 8192 * nch);
	for (;;) {
		sf_count_t n = sf_readf_float (sf, buf.data (), 8192);
		if (n <= 0) {
			break;
		}
		for (sf_count_t i = 0; i < n; ++i) {
			for (int c = 0; c < nch; ++c) {
				chans[c].push_back (buf[(size_t) i * nch + c]);
			}
		}
	}
	sf_close (sf);

	if (info.samplerate != (int) _sample_rate && !chans[0].empty ()) {
		const double ratio = (double) _sample_rate / info.samplerate;
		for (auto& ch : chans) {
			std::vector<Sample> out ((size_t) (ch.size () * ratio) + 64);
			SRC_DATA d;
			memset (&d, 0, sizeof (d));
			d.data_in = ch.data ();
			d.input_frames = (long) ch.size ();
			d.data_out = out.data ();
			d.output_frames = (long) out.size ();
			d.src_ratio = ratio;
			const int err = src_simple (&d, SRC_SINC_MEDIUM_QUALITY, 1);
			if (err) {
				throw Failed ("Cannot import \"" + path + "\": rate conversion failed (" +
					      src_strerror (err) + ")");
			}
			out.resize ((size_t) d.output_frames_gen);
			ch.swap (out);
		}
	}

	std::string base = Glib::path_get_basename (path);
	std::string::size_type dot = base.rfind ('.');
	if (dot != std::string::npos && dot > 0) {
		base = base.substr (0, dot);
	}
	std::vector<boost::shared_ptr<AudioFileSource>> made;
	for (int c = 0; c < nch; ++c) {
		std::string name = base;
		if (nch == 2) {
			name += (c == 0 ? "-L" : "-R");
		} else if (nch > 2) {
			name += "-" + std::to_string (c + 1);
		}
		try {
			boost::shared_ptr<AudioFileSource> s =
				AudioFileSource::create (*this, name, chans[c].data (), (samplecnt_t) chans[c].size ());
			made.push_back (s);
		} catch (AudioFileSource::Failed const& e) {
			throw Failed (std::string ("Cannot import \"") + path + "\": " + e.what ());
		}
	}
	for (auto& s : made) {
		add_source (s);
	}
	if (!made.empty () && !made.front ()->empty ()) {
		Region::SourceList sl (made.begin (), made.end ());
		add_whole_file_region (AudioRegion::create (*this, sl, base, 0, made.front ()->length ()));
	}
	return made;
}

} // namespace SORREL
