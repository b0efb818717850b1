#include "sorrel/export_writer.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
temporary_template (std::string const& path)
{
	return dirname_of (path) + "/." + basename_of (path) + temp_marker + std::to_string ((long) getpid ()) +
	       "-XXXXXX";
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

std::string
megabytes (uint64_t b)
{
	return std::to_string ((b + (1 << 20) - 1) >> 20) + " MB";
}

} // namespace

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
ExportWriter::remove_stale_temporaries () const
{
	const std::string dir = dirname_of (_path);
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
	const std::string dir = dirname_of (_path);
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
ExportWriter::open ()
{
	if (_sf || _finished) {
		return fail ("export writer opened twice");
	}
	if (_spec.channels == 0) {
		return fail ("no channels to export");
	}
	if (!format_supported (_spec.sample_format)) {
		return fail ("unsupported sample format");
	}
	if (_spec.input_rate == 0 || _spec.output_rate == 0) {
		return fail ("invalid sample rate");
	}
	remove_stale_temporaries ();
	if (!check_free_space ()) {
		return false;
	}

	/* Same folder as the destination, so the final rename cannot cross a
	 * file system and the destination is never seen half written. */
	std::string tmpl = temporary_template (_path);
	std::vector<char> name (tmpl.begin (), tmpl.end ());
	name.push_back ('\0');
	int fd = mkstemp (name.data ());
	if (fd < 0) {
		return fail (std::string ("cannot create file in '") + dirname_of (_path) + "': " + strerror (errno));
	}
	_tmp_path = name.data ();
	fchmod (fd, 0644);

	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = _spec.output_rate;
	info.channels = _spec.channels;
	/* a WAV's 32-bit sizes would wrap past 4 GiB: a longer file is RF64 */
	_riff_frames = riff_room / ((uint64_t) _spec.channels * sample_bytes (_spec.sample_format));
	_rf64 = _spec.frames > _riff_frames;
	info.format = (_rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | (int) _spec.sample_format;

	_sf = sf_open_fd (fd, SFM_WRITE, &info, SF_TRUE);
	if (!_sf) {
		::close (fd);
		unlink (_tmp_path.c_str ());
		_tmp_path.clear ();
		return fail (std::string ("cannot write WAV file: ") + sf_strerror (nullptr));
	}

	/* Integer formats clip instead of wrapping around on overs. */
	sf_command (_sf, SFC_SET_CLIPPING, nullptr, SF_TRUE);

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

	if (_spec.normalize) {
		_scratch = std::tmpfile ();
		if (!_scratch) {
			abandon ();
			return fail (std::string ("cannot create a scratch file for normalising: ") + strerror (errno));
		}
	}
	_gain_buf.resize ((size_t) cycle_frames * _spec.channels);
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
	for (size_t i = 0; i < n; ++i) {
		float a = std::fabs (buf[i]);
		if (a > pk) {
			pk = a;
		}
	}
	_peak = pk;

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
	if (!_rf64 && _frames_emitted + frames > _riff_frames) {
		return fail ("the export is longer than a WAV file can hold");
	}
	_frames_emitted += frames;
	sf_count_t w = sf_writef_float (_sf, buf, frames);
	if (w != (sf_count_t) frames) {
		return fail (std::string ("cannot write to the export file: ") + sf_strerror (_sf));
	}
	if (!_scratch) {
		_frames_out += frames;
	}
	return true;
}

uint32_t
ExportWriter::normalize_cycles () const
{
	if (!_spec.normalize) {
		return 0;
	}
	return (uint32_t) ((_frames_out + cycle_frames - 1) / cycle_frames);
}

bool
ExportWriter::normalize_pass (NormalizeProgress const& progress)
{
	/* A silent export stays silent rather than dividing by zero. */
	float gain = 1.f;
	if (_peak > 0.f) {
		gain = (float) (std::pow (10.0, _spec.normalize_target_dbfs / 20.0) / _peak);
	}

	if (fflush (_scratch) != 0 || fseek (_scratch, 0, SEEK_SET) != 0) {
		return fail (std::string ("cannot read the normalising scratch file: ") + strerror (errno));
	}

	const uint32_t total = normalize_cycles ();
	uint64_t left = _frames_out;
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
	if (_scratch && !normalize_pass (progress)) {
		abandon ();
		return false;
	}

	sf_write_sync (_sf);
	int err = sf_close (_sf);
	_sf = nullptr;
	if (err) {
		abandon ();
		return fail (std::string ("cannot complete the export file: ") + sf_error_number (err));
	}
	if (std::rename (_tmp_path.c_str (), _path.c_str ()) != 0) {
		std::string why = strerror (errno);
		abandon ();
		return fail (std::string ("cannot rename the export file to '") + _path + "': " + why);
	}
	_tmp_path.clear ();
	close_files ();
	_finished = true;
	return true;
}

void
ExportWriter::close_files ()
{
	if (_sf) {
		sf_close (_sf);
		_sf = nullptr;
	}
	if (_src) {
		src_delete (_src);
		_src = nullptr;
	}
	if (_scratch) {
		fclose (_scratch);
		_scratch = nullptr;
	}
}

void
ExportWriter::abandon ()
{
	close_files ();
	if (!_tmp_path.empty ()) {
		unlink (_tmp_path.c_str ());
		_tmp_path.clear ();
	}
}

} // namespace SORREL
