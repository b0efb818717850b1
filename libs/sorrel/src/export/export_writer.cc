#include "sorrel/export_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <ebur128.h>

#include <kiln/atomic_file.h>
#include <kiln/file_utils.h>

#include "sorrel/decibels.h"
#include "sorrel/export_broadcast_info.h"
#include "sorrel/id3_tag.h"

namespace SORREL {

namespace {

/* data bytes a RIFF WAV holds, less room for its header chunks */
const uint64_t riff_room = UINT32_MAX - (1u << 20);

std::string
dirname_of (std::string const& path)
{
	std::string::size_type s = path.rfind ('/');
	if (s == std::string::npos) {
		return ".";
	}
	if (s == 0) {
		return "/";
	}
	return path.substr (0, s);
}

std::string
basename_of (std::string const& path)
{
	std::string::size_type s = path.rfind ('/');
	return s == std::string::npos ? path : path.substr (s + 1);
}

/* ".<name>.export-<pid>-XXXXXX": the process that writes it is in its name,
 * so a later export can tell the files of killed ones from running ones */
const char* const temp_marker = ".export-";

std::string
temporary_name (std::string const& path)
{
	return "." + basename_of (path) + temp_marker + std::to_string ((long) getpid ()) + "-XXXXXX";
}

/* the pid of a writer's temporary file name, or 0 */
long
temporary_owner (std::string const& name)
{
	if (name.empty () || name[0] != '.') {
		return 0;
	}
	const std::string::size_type m = name.rfind (temp_marker);
	if (m == std::string::npos) {
		return 0;
	}
	const std::string rest = name.substr (m + strlen (temp_marker));
	const std::string::size_type dash = rest.find ('-');
	if (dash == std::string::npos || dash == 0 || rest.size () - dash - 1 != 6) {
		return 0;
	}
	long pid = 0;
	for (std::string::size_type i = 0; i < dash; ++i) {
		if (rest[i] < '0' || rest[i] > '9') {
			return 0;
		}
		pid = pid * 10 + (rest[i] - '0');
	}
	return pid;
}

uint64_t
free_bytes (std::string const& dir, dev_t* dev)
{
	struct statvfs vfs;
	struct stat st;
	if (statvfs (dir.c_str (), &vfs) != 0 || stat (dir.c_str (), &st) != 0) {
		return UINT64_MAX; // unknown: the write itself will tell
	}
	*dev = st.st_dev;
	return (uint64_t) vfs.f_bavail * (uint64_t) vfs.f_frsize;
}

/* Why the export must not take the destination's place, or "": only a
 * regular file is replaced, and only one the user may write. A file
 * marked read-only is kept also for the superuser, and also when its
 * folder would let it be replaced. */
std::string
refused_destination (std::string const& path)
{
	std::string why;
	if (!Kiln::may_replace_file (path, why)) {
		return why;
	}
	struct stat st;
	if (stat (path.c_str (), &st) == 0 &&
	    (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) || access (path.c_str (), W_OK) != 0)) {
		return "'" + path + "' is write-protected: it is not replaced";
	}
	return std::string ();
}

char const*
file_type_name (ExportFormatBase::FormatId f)
{
	switch (f) {
	case ExportFormatBase::F_AIFF:
		return "AIFF";
	case ExportFormatBase::F_FLAC:
		return "FLAC";
	case ExportFormatBase::F_Ogg:
		return "Ogg Vorbis";
	case ExportFormatBase::F_MP3:
		return "MP3";
	default:
		return "WAV";
	}
}

/* xorshift: cheap, and the same noise for the same export */
inline float
uniform (uint32_t& s)
{
	s ^= s << 13;
	s ^= s >> 17;
	s ^= s << 5;
	return (float) s / 4294967296.f - 0.5f;
}

std::string
megabytes (uint64_t b)
{
	return std::to_string ((b + (1 << 20) - 1) >> 20) + " MB";
}

} // namespace

struct ExportWriter::Loudness {
	Loudness (uint32_t channels, uint32_t rate, int mode = EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)
		: st (ebur128_init (channels, rate, mode))
		, hop (std::max<uint32_t> (1, rate / 10))
	{
	}
	~Loudness ()
	{
		if (st) {
			ebur128_destroy (&st);
		}
	}
	ebur128_state* st;
	/* the momentary and short-term loudness are read every 100 ms, as
	 * their maxima are defined */
	uint32_t hop;
	uint32_t into_hop = 0;
	double max_momentary = -HUGE_VAL;
	double max_short_term = -HUGE_VAL;

	bool add (float const* buf, uint32_t frames, uint32_t channels)
	{
		while (frames > 0) {
			const uint32_t n = std::min (frames, hop - into_hop);
			if (ebur128_add_frames_float (st, buf, n) != EBUR128_SUCCESS) {
				return false;
			}
			buf += (size_t) n * channels;
			frames -= n;
			into_hop += n;
			if (into_hop == hop) {
				into_hop = 0;
				double m = -HUGE_VAL, s = -HUGE_VAL;
				if (ebur128_loudness_momentary (st, &m) == EBUR128_SUCCESS) {
					max_momentary = std::max (max_momentary, m);
				}
				if (ebur128_loudness_shortterm (st, &s) == EBUR128_SUCCESS) {
					max_short_term = std::max (max_short_term, s);
				}
			}
		}
		return true;
	}
};

ExportWriter::ExportWriter (std::string const& path, Spec const& spec)
	: _path (path)
	, _spec (spec)
{
}

ExportWriter::~ExportWriter ()
{
	if (!_finished) {
		abandon ();
	}
}

bool
ExportWriter::format_supported (ExportFormatBase::SampleFormat f)
{
	switch (f) {
	case ExportFormatBase::SF_16:
	case ExportFormatBase::SF_24:
	case ExportFormatBase::SF_32:
	case ExportFormatBase::SF_Float:
		return true;
	default:
		return false;
	}
}

bool
ExportWriter::format_supported (ExportFormatBase::FormatId id, ExportFormatBase::SampleFormat f)
{
	switch (id) {
	case ExportFormatBase::F_WAV:
	case ExportFormatBase::F_AIFF:
		return format_supported (f);
	case ExportFormatBase::F_FLAC:
		return f == ExportFormatBase::SF_16 || f == ExportFormatBase::SF_24;
	case ExportFormatBase::F_Ogg:
	case ExportFormatBase::F_MP3:
		return true;
	default:
		return false;
	}
}

int
ExportWriter::src_converter (ExportFormatBase::SRCQuality q)
{
	switch (q) {
	case ExportFormatBase::SRC_SincMedium:
		return SRC_SINC_MEDIUM_QUALITY;
	case ExportFormatBase::SRC_SincFast:
		return SRC_SINC_FASTEST;
	case ExportFormatBase::SRC_ZeroOrderHold:
		return SRC_ZERO_ORDER_HOLD;
	case ExportFormatBase::SRC_Linear:
		return SRC_LINEAR;
	case ExportFormatBase::SRC_SincBest:
	default:
		return SRC_SINC_BEST_QUALITY;
	}
}

uint32_t
ExportWriter::sample_bytes (ExportFormatBase::SampleFormat f)
{
	switch (f) {
	case ExportFormatBase::SF_16:
		return 2;
	case ExportFormatBase::SF_24:
		return 3;
	default:
		return 4;
	}
}

void
ExportWriter::remove_stale_temporaries (std::string const& dir) const
{
	DIR* d = opendir (dir.c_str ());
	if (!d) {
		return;
	}
	while (dirent* e = readdir (d)) {
		const long pid = temporary_owner (e->d_name);
		/* a writer of this process, or of one still running, is at work */
		if (pid <= 0 || pid == (long) getpid () || kill ((pid_t) pid, 0) == 0 || errno != ESRCH) {
			continue;
		}
		unlink ((dir + "/" + e->d_name).c_str ());
	}
	closedir (d);
}

bool
ExportWriter::check_free_space ()
{
	if (_spec.frames == 0) {
		return true;
	}
	const uint64_t per_frame = (uint64_t) _spec.channels * sample_bytes (_spec.sample_format);
	const long double want_file = (long double) _spec.frames * per_frame + (1 << 20);
	/* normalising keeps the audio as float in a scratch file until its peak is known */
	const long double want_scratch =
		_spec.normalize ? (long double) _spec.frames * _spec.channels * sizeof (float) : 0;
	/* where the file is written: a link's target's folder */
	const std::string dir = dirname_of (_out->temporary_path ());
	const char* tmp_dir = P_tmpdir;
	dev_t dev = 0, tmp_dev = 1;
	const uint64_t room = free_bytes (dir, &dev);
	const uint64_t tmp_room = want_scratch > 0 ? free_bytes (tmp_dir, &tmp_dev) : UINT64_MAX;
	const bool shared = want_scratch > 0 && dev == tmp_dev;
	const long double here = want_file + (shared ? want_scratch : 0);
	if (room != UINT64_MAX && here > (long double) room) {
		return fail ("not enough free space in '" + dir + "' for the export: it needs " +
			     megabytes (here > 1e30L ? UINT64_MAX : (uint64_t) here) + ", " + megabytes (room) +
			     " are free");
	}
	if (!shared && tmp_room != UINT64_MAX && want_scratch > (long double) tmp_room) {
		return fail (std::string ("not enough free space in '") + tmp_dir +
			     "' to normalise the export: it needs " +
			     megabytes (want_scratch > 1e30L ? UINT64_MAX : (uint64_t) want_scratch) + ", " +
			     megabytes (tmp_room) + " are free");
	}
	return true;
}

bool
ExportWriter::fail (std::string const& msg)
{
	if (_error.empty ()) {
		_error = msg;
	}
	return false;
}

bool
ExportWriter::carries_tags (ExportFormatBase::FormatId id)
{
	return id == ExportFormatBase::F_FLAC || id == ExportFormatBase::F_Ogg || id == ExportFormatBase::F_MP3;
}

bool
ExportWriter::open ()
{
	if (_sf || _finished) {
		return fail ("export writer opened twice");
	}
	if (_spec.channels == 0) {
		return fail ("no channels to export");
	}
	if (!format_supported (_spec.file_format, _spec.sample_format)) {
		return fail (std::string ("unsupported sample format for ") + file_type_name (_spec.file_format) +
			     " files");
	}
	if (_spec.broadcast_info && _spec.file_format != ExportFormatBase::F_WAV) {
		return fail ("broadcast-wave information is written to WAV files only");
	}
	if (_spec.input_rate == 0 || _spec.output_rate == 0) {
		return fail ("invalid sample rate");
	}
	const std::string refused = refused_destination (_path);
	if (!refused.empty ()) {
		return fail (refused);
	}

	/* beside the file it replaces, so the final rename cannot cross a file
	 * system and the destination is never seen half written */
	_out.reset (new Kiln::AtomicFile (_path, temporary_name (_path)));
	std::string why_not; // the system's reason, told in the export's words below
	if (!_out->open (why_not)) {
		const std::string reason = strerror (errno);
		_out.reset ();
		return fail ("cannot create file in '" + dirname_of (_path) + "': " + reason);
	}
	/* killed exports' files first: their room counts */
	remove_stale_temporaries (dirname_of (_out->temporary_path ()));
	if (!check_free_space ()) {
		_out.reset ();
		return false;
	}
	const int fd = _out->fd ();

	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = _spec.output_rate;
	info.channels = _spec.channels;
	/* a WAV's 32-bit sizes would wrap past 4 GiB: a longer file is RF64;
	 * AIFF has the same sizes and no such variant */
	_riff_frames = riff_room / ((uint64_t) _spec.channels * sample_bytes (_spec.sample_format));
	const uint64_t total = _spec.frames + _spec.pad_start + _spec.pad_end;
	switch (_spec.file_format) {
	case ExportFormatBase::F_AIFF:
		if (total > _riff_frames) {
			_out.reset ();
			return fail ("the export is longer than an AIFF file can hold");
		}
		info.format = SF_FORMAT_AIFF | (int) _spec.sample_format;
		break;
	case ExportFormatBase::F_FLAC:
		_riff_frames = UINT64_MAX;
		info.format = SF_FORMAT_FLAC | (int) _spec.sample_format;
		break;
	case ExportFormatBase::F_Ogg:
		_riff_frames = UINT64_MAX;
		info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
		break;
	case ExportFormatBase::F_MP3:
		_riff_frames = UINT64_MAX;
		info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
		break;
	default:
		_rf64 = total > _riff_frames;
		info.format = (_rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | (int) _spec.sample_format;
		break;
	}

	/* libsndfile's encoder would write the texts as ISO-8859-1 whatever
	 * they are, and without a copyright: an MP3's tags are ours */
	sf_count_t origin = 0;
	if (_spec.file_format == ExportFormatBase::F_MP3 && !_spec.tags.empty ()) {
		const std::vector<uint8_t> tag = Id3Tag (_spec.tags).v2 ();
		if (!tag.empty () && pwrite (fd, tag.data (), tag.size (), 0) != (ssize_t) tag.size ()) {
			const std::string why = strerror (errno);
			_out.reset ();
			return fail ("cannot write the tags: " + why);
		}
		origin = (sf_count_t) tag.size ();
	}
	/* a float WAV gets the format chunk with its extension size; libsndfile
	 * writes through a descriptor of its own, the atomic file keeps its one
	 * for the sync and the rename */
	const int sf_fd = fcntl (fd, F_DUPFD_CLOEXEC, 0);
	if (sf_fd < 0) {
		const std::string why = strerror (errno);
		_out.reset ();
		return fail ("cannot write the export file: " + why);
	}
	_file.reset (new SndfileFile (sf_fd, origin));
	_sf = _file->open_for_writing (info);
	if (!_sf) {
		_file.reset ();
		_out.reset ();
		return fail (std::string ("cannot write ") + file_type_name (_spec.file_format) +
			     " file: " + sf_strerror (nullptr));
	}

	/* Integer formats clip instead of wrapping around on overs. */
	sf_command (_sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);

	if (_spec.codec_quality >= 0 &&
	    (_spec.file_format == ExportFormatBase::F_Ogg || _spec.file_format == ExportFormatBase::F_MP3)) {
		double q = std::min (_spec.codec_quality, 100) / 100.0;
		/* the MP3 encoder's scale stops just short of the lowest end */
		if (_spec.file_format == ExportFormatBase::F_MP3) {
			q = std::max (q, 0.001);
		}
		if (sf_command (_sf, SFC_SET_VBR_ENCODING_QUALITY, &q, sizeof (q)) != SF_TRUE) {
			const std::string why = sf_strerror (_sf);
			abandon ();
			return fail ("the encoder's quality cannot be set: " + why);
		}
	}

	if (!_spec.tags.empty () && !carries_tags (_spec.file_format)) {
		abandon ();
		return fail (std::string ("tags are not written to ") + file_type_name (_spec.file_format) + " files");
	}
	/* before the first frame: the encoders write their tags with it */
	for (auto const& t :
	     _spec.file_format == ExportFormatBase::F_MP3 ? std::vector<std::pair<int, std::string>> () : _spec.tags) {
		if (!t.second.empty () && sf_set_string (_sf, t.first, t.second.c_str ()) != 0) {
			const std::string why = sf_strerror (_sf);
			abandon ();
			return fail ("cannot write the tags: " + why);
		}
	}

	if (_spec.broadcast_info) {
		SF_BROADCAST_INFO bwf = _spec.bwf;
		if (sf_command (_sf, SFC_SET_BROADCAST_INFO, &bwf, sizeof (bwf)) != SF_TRUE) {
			abandon ();
			return fail ("cannot write the broadcast-wave information");
		}
	}

	if (_spec.input_rate != _spec.output_rate) {
		int err = 0;
		_src = src_new (src_converter (_spec.src_quality), _spec.channels, &err);
		if (!_src) {
			abandon ();
			return fail (std::string ("cannot set up the sample-rate converter: ") + src_strerror (err));
		}
		double ratio = (double) _spec.output_rate / _spec.input_rate;
		_src_out.resize ((size_t) (std::ceil (cycle_frames * ratio) + 64) * _spec.channels);
	}

	if (needs_second_pass ()) {
		_scratch = std::tmpfile ();
		if (!_scratch) {
			abandon ();
			return fail (std::string ("cannot create a scratch file for normalising: ") + strerror (errno));
		}
	}
	if (_spec.normalize && _spec.normalize_loudness) {
		_loudness.reset (new Loudness (_spec.channels, _spec.output_rate));
		if (!_loudness->st) {
			abandon ();
			return fail ("cannot set up the loudness measurement");
		}
	}
	if (_spec.broadcast_info && _spec.measure_loudness) {
		_written_loudness.reset (new Loudness (_spec.channels, _spec.output_rate,
						       EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M |
							       EBUR128_MODE_S | EBUR128_MODE_TRUE_PEAK));
		if (!_written_loudness->st) {
			abandon ();
			return fail ("cannot set up the loudness measurement");
		}
	}
	_gain_buf.resize ((size_t) cycle_frames * _spec.channels);
	_shape_err.assign (_spec.channels, 0.f);
	return true;
}

bool
ExportWriter::write (float const* interleaved, uint32_t frames)
{
	if (!_sf) {
		return fail ("export writer is not open");
	}
	while (frames > 0) {
		uint32_t n = std::min (frames, cycle_frames);
		if (!convert_and_store (interleaved, n, false)) {
			return false;
		}
		_frames_in += n;
		interleaved += (size_t) n * _spec.channels;
		frames -= n;
	}
	return true;
}

bool
ExportWriter::convert_and_store (float const* in, uint32_t frames, bool end)
{
	if (!_src) {
		return frames == 0 || store (in, frames);
	}

	SRC_DATA d;
	memset (&d, 0, sizeof (d));
	d.src_ratio = (double) _spec.output_rate / _spec.input_rate;
	/* libsamplerate yields nothing for a null input, even at the end. */
	static const float no_input[2] = { 0.f, 0.f };
	d.data_in = in ? in : no_input;
	d.input_frames = frames;
	d.end_of_input = end ? 1 : 0;

	const long out_cap = (long) (_src_out.size () / _spec.channels);
	for (;;) {
		d.data_out = _src_out.data ();
		d.output_frames = out_cap;
		int err = src_process (_src, &d);
		if (err) {
			return fail (std::string ("sample-rate conversion failed: ") + src_strerror (err));
		}
		if (d.output_frames_gen > 0 && !store (_src_out.data (), (uint32_t) d.output_frames_gen)) {
			return false;
		}
		d.data_in += (size_t) d.input_frames_used * _spec.channels;
		d.input_frames -= d.input_frames_used;
		if (d.input_frames > 0) {
			continue;
		}
		/* At the end keep pulling until the converter's tail is out. */
		if (!end || d.output_frames_gen == 0) {
			return true;
		}
	}
}

bool
ExportWriter::store (float const* buf, uint32_t frames)
{
	const size_t n = (size_t) frames * _spec.channels;
	float pk = _peak;
	const float thresh = _spec.trim_threshold;
	for (size_t i = 0; i < n; ++i) {
		float a = std::fabs (buf[i]);
		if (a > pk) {
			pk = a;
		}
		if (a > thresh) {
			const uint64_t f = _frames_out + i / _spec.channels;
			_first_loud = std::min (_first_loud, f);
			_end_loud = std::max (_end_loud, f + 1);
		}
	}
	_peak = pk;
	if (_loudness && ebur128_add_frames_float (_loudness->st, buf, frames) != EBUR128_SUCCESS) {
		return fail ("the loudness measurement failed");
	}

	if (_scratch) {
		if (fwrite (buf, sizeof (float), n, _scratch) != n) {
			return fail (std::string ("cannot write the normalising scratch file: ") + strerror (errno));
		}
		_frames_out += frames;
		return true;
	}
	return emit (buf, frames);
}

bool
ExportWriter::emit (float const* buf, uint32_t frames)
{
	/* an export longer than it said (or than an unknown length allowed)
	 * fails rather than wrap the sizes of a WAV header */
	if (!_padded_start) {
		_padded_start = true;
		if (!pad (_spec.pad_start)) {
			return false;
		}
	}
	if (!quantize_and_write (buf, frames)) {
		return false;
	}
	if (!_scratch) {
		_frames_out += frames;
	}
	return true;
}

bool
ExportWriter::pad (uint32_t frames)
{
	/* not the gain buffer: the first block to emit may be in it */
	const std::vector<float> silence ((size_t) std::min (frames, cycle_frames) * _spec.channels, 0.f);
	while (frames > 0) {
		const uint32_t n = std::min (frames, cycle_frames);
		if (!quantize_and_write (silence.data (), n, false)) {
			return false;
		}
		frames -= n;
	}
	return true;
}

bool
ExportWriter::quantize_and_write (float const* buf, uint32_t frames, bool dither)
{
	if (!_rf64 && _frames_emitted + frames > _riff_frames) {
		return fail (std::string ("the export is longer than a ") + file_type_name (_spec.file_format) +
			     " file can hold");
	}
	_frames_emitted += frames;
	if (_written_loudness && !_written_loudness->add (buf, frames, _spec.channels)) {
		return fail ("the loudness measurement failed");
	}

	const bool integer =
		_spec.file_format != ExportFormatBase::F_Ogg && _spec.file_format != ExportFormatBase::F_MP3 &&
		(_spec.sample_format == ExportFormatBase::SF_16 || _spec.sample_format == ExportFormatBase::SF_24);
	sf_count_t w;
	if (_spec.dither == ExportFormatBase::D_None || !integer || !dither) {
		w = sf_writef_float (_sf, buf, frames);
	} else {
		/* quantised here, to the file's depth, and handed over as full-scale
		 * integers that libsndfile only shifts down */
		const int bits = _spec.sample_format == ExportFormatBase::SF_16 ? 16 : 24;
		const float scale = (float) (1 << (bits - 1));
		const size_t n = (size_t) frames * _spec.channels;
		_int_buf.resize (n);
		for (size_t i = 0; i < n; ++i) {
			const float x = buf[i] * scale;
			float v = x;
			float noise;
			switch (_spec.dither) {
			case ExportFormatBase::D_Rect:
				noise = uniform (_dither_seed);
				break;
			case ExportFormatBase::D_Shaped: {
				/* first-order error feedback moves the noise up the spectrum */
				v = x - _shape_err[i % _spec.channels];
				noise = uniform (_dither_seed) + uniform (_dither_seed);
				break;
			}
			default:
				noise = uniform (_dither_seed) + uniform (_dither_seed);
				break;
			}
			float q = std::nearbyint (v + noise);
			q = std::min (std::max (q, -scale), scale - 1.f);
			if (_spec.dither == ExportFormatBase::D_Shaped) {
				_shape_err[i % _spec.channels] = std::min (std::max (q - v, -4.f), 4.f);
			}
			_int_buf[i] = (int) q * (1 << (32 - bits));
		}
		w = sf_writef_int (_sf, _int_buf.data (), frames);
	}
	if (w != (sf_count_t) frames) {
		return fail (std::string ("cannot write to the export file: ") + sf_strerror (_sf));
	}
	return true;
}

bool
ExportWriter::needs_second_pass () const
{
	return _spec.normalize || _spec.trim_start || _spec.trim_end;
}

uint32_t
ExportWriter::normalize_cycles () const
{
	if (!needs_second_pass ()) {
		return 0;
	}
	return (uint32_t) ((_frames_out + cycle_frames - 1) / cycle_frames);
}

bool
ExportWriter::second_pass (NormalizeProgress const& progress)
{
	/* A silent export stays silent rather than dividing by zero. */
	float gain = 1.f;
	const double ceiling = dB_to_amplitude<double> (_spec.normalize_target_dbfs);
	const double tp_limit = dB_to_amplitude<double> (_spec.normalize_true_peak_dbtp);
	if (_loudness) {
		double lufs = -HUGE_VAL, tp = 0;
		ebur128_loudness_global (_loudness->st, &lufs);
		for (uint32_t c = 0; c < _spec.channels; ++c) {
			double p = 0;
			if (ebur128_true_peak (_loudness->st, c, &p) == EBUR128_SUCCESS) {
				tp = std::max (tp, p);
			}
		}
		_lufs = lufs;
		_true_peak = tp > 0 ? tp : -HUGE_VAL;
		if (std::isfinite (lufs) && tp > 0) {
			double g = dB_to_amplitude<double> (_spec.normalize_target_lufs - lufs);
			gain = (float) std::min (g, tp_limit / tp);
		}
	} else if (_spec.normalize && _peak > 0.f) {
		gain = (float) (ceiling / _peak);
	}
	_normalize_gain = gain;

	const uint64_t first = _spec.trim_start ? std::min (_first_loud, _frames_out) : 0;
	const uint64_t end = std::max (first, _spec.trim_end ? _end_loud : _frames_out);
	_trimmed_start = first;
	if (fflush (_scratch) != 0 ||
	    fseeko (_scratch, (off_t) (first * _spec.channels * sizeof (float)), SEEK_SET) != 0) {
		return fail (std::string ("cannot read the normalising scratch file: ") + strerror (errno));
	}

	const uint32_t total = normalize_cycles ();
	uint64_t left = end - first;
	uint32_t cycle = 0;
	while (left > 0) {
		uint32_t n = (uint32_t) std::min<uint64_t> (left, cycle_frames);
		size_t samples = (size_t) n * _spec.channels;
		if (fread (_gain_buf.data (), sizeof (float), samples, _scratch) != samples) {
			return fail ("the normalising scratch file is short");
		}
		for (size_t i = 0; i < samples; ++i) {
			_gain_buf[i] *= gain;
		}
		if (!emit (_gain_buf.data (), n)) {
			return false;
		}
		left -= n;
		++cycle;
		if (progress) {
			progress (cycle, total);
		}
	}
	return true;
}

bool
ExportWriter::finish (NormalizeProgress const& progress)
{
	if (!_sf) {
		return fail ("export writer is not open");
	}
	if (_src && !convert_and_store (nullptr, 0, true)) {
		abandon ();
		return false;
	}
	if (_scratch && !second_pass (progress)) {
		abandon ();
		return false;
	}
	/* also the leading silence of an export that had nothing in it */
	if (!_padded_start) {
		_padded_start = true;
		if (!pad (_spec.pad_start)) {
			abandon ();
			return false;
		}
	}
	if (!pad (_spec.pad_end)) {
		abandon ();
		return false;
	}
	if (!finish_broadcast_info ()) {
		abandon ();
		return false;
	}

	int err = sf_close (_sf);
	_sf = nullptr;
	if (err) {
		abandon ();
		return fail (std::string ("cannot complete the export file: ") + sf_error_number (err));
	}
	if (_spec.file_format == ExportFormatBase::F_MP3 && !_spec.tags.empty ()) {
		const std::vector<uint8_t> tag = Id3Tag (_spec.tags).v1 ();
		struct stat st;
		if (!tag.empty () && (fstat (_file->fd (), &st) != 0 || pwrite (_file->fd (), tag.data (), tag.size (),
										st.st_size) != (ssize_t) tag.size ())) {
			const std::string why = strerror (errno);
			abandon ();
			return fail ("cannot write the tags: " + why);
		}
	}
	_file.reset ();
	/* what came into the destination's place while the export ran */
	const std::string refused = refused_destination (_path);
	if (!refused.empty ()) {
		abandon ();
		return fail (refused);
	}
	/* synced, renamed over the destination, the folder synced; on a
	 * failure the destination is as it was (unless only the folder's sync
	 * failed: the file is in place then, and the message says so) */
	std::string why;
	const bool committed = _out->commit (why);
	abandon ();
	if (!committed) {
		return fail (why);
	}
	_finished = true;
	return true;
}

bool
ExportWriter::finish_broadcast_info ()
{
	if (!_spec.broadcast_info || !_written_loudness) {
		return true;
	}
	ebur128_state* st = _written_loudness->st;
	double integrated = -HUGE_VAL, range = NAN, peak = 0;
	ebur128_loudness_global (st, &integrated);
	if (!std::isfinite (integrated) || ebur128_loudness_range (st, &range) != EBUR128_SUCCESS) {
		range = NAN;
	}
	for (uint32_t c = 0; c < _spec.channels; ++c) {
		double p = 0;
		if (ebur128_true_peak (st, c, &p) == EBUR128_SUCCESS) {
			peak = std::max (peak, p);
		}
	}
	/* silence and a file shorter than a block have no loudness: -inf,
	 * which the chunk holds as not measured */
	BroadcastInfo bi (_spec.bwf);
	bi.set_loudness (integrated, range, peak > 0 ? 20.0 * std::log10 (peak) : -HUGE_VAL,
			 _written_loudness->max_momentary, _written_loudness->max_short_term);
	/* libsndfile rewrites its header, the chunk with it, in place */
	SF_BROADCAST_INFO bwf = bi.record ();
	if (sf_command (_sf, SFC_SET_BROADCAST_INFO, &bwf, sizeof (bwf)) != SF_TRUE) {
		return fail ("cannot write the broadcast-wave information");
	}
	return true;
}

void
ExportWriter::close_files ()
{
	if (_sf) {
		sf_close (_sf);
		_sf = nullptr;
	}
	_file.reset ();
	if (_src) {
		src_delete (_src);
		_src = nullptr;
	}
	if (_scratch) {
		fclose (_scratch);
		_scratch = nullptr;
	}
	_loudness.reset ();
	_written_loudness.reset ();
}

void
ExportWriter::abandon ()
{
	close_files ();
	_out.reset ();
}

} // namespace SORREL
