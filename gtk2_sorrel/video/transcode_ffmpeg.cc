/* ffprobe's stream listing read into the file's properties, and the
 * ffmpeg jobs of import and export with their progress. */
#include "video/transcode_ffmpeg.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include <glib.h>
#include <glibmm/fileutils.h>
#include <glibmm/timer.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "sorrel/gui_support.h"
#include "sorrel/system_exec.h"
#include "sorrel/video_tool_paths.h"

#include "guikit/gtk_ui.h"

#include "config/i18n.h"
#include "config/program_name.h"
#include "video/video_utils.h"

using std::string;

namespace {

// These four fill %2 to %5 of the constructor's warning, in this order; %1 is the program's name.
char const* const tools_site = "https://ffmpeg.org/";
char const* const maker_site = "https://martenzeta.example.org/";
char const* const server_site = "https://mirvox.example.org/";
char const* const setup_manual = "https://manual.martenzeta.example.org/video-timeline/setup/";

/* A file name as the tools take it whatever it holds: a relative one
 * could start with "-" (read as an option), be "-" (standard input or
 * output) or look like "proto:..." (read through that protocol) */
string
file_argument (string const& path)
{
	// "-clip.mov" becomes "./-clip.mov". An absolute path already starts with a slash and passes
	// unchanged, as does an empty one.
	return path.empty () || path[0] == '/' ? path : "./" + path;
}

/* "25", "25/1" or "30000/1001"; locale-independent */
double
parse_rate (string const& v)
{
	string::size_type const slash = v.find ('/');
	if (slash == string::npos) {
		return g_ascii_strtod (v.c_str (), nullptr);
	}
	double const num = g_ascii_strtod (v.substr (0, slash).c_str (), nullptr);
	double const den = g_ascii_strtod (v.substr (slash + 1).c_str (), nullptr);
	// "30000/1001" gives about 29.97. A zero denominator, as in "0/0" for an unknown rate, gives
	// 0, which the callers take as not known.
	return den != 0 ? num / den : 0;
}

void
append_word (string& text, string const& word)
{
	// The space goes only between words, so the text never starts with one.
	if (!text.empty ()) {
		text += " ";
	}
	text += word;
}

/* "16:9" with a non-zero second number */
bool
split_ratio (string const& v, double& num, double& den)
{
	// Without a colon, as in "N/A", the outputs stay unset, so they may be read only after a true
	// result. "0:1" is accepted and gives 0.
	string::size_type const colon = v.find (':');
	if (colon == string::npos) {
		return false;
	}
	num = g_ascii_strtod (v.substr (0, colon).c_str (), nullptr);
	den = g_ascii_strtod (v.substr (colon + 1).c_str (), nullptr);
	return den != 0;
}

/* fraction digits "50" as 0.50 */
double
fraction (char const* digits)
{
	// The number of digits sets the scale: "50" is 50 / 100 = 0.5 and "05" is 0.05. No digits give
	// 0.
	size_t const n = strlen (digits);
	return n ? atoi (digits) * pow (10, -(double) n) : 0;
}

} // namespace

// Looks up both tools and probes the file at once, so the object is ready or known to be unusable
// when the constructor returns. With an empty name nothing is probed; transcode () and
// extract_audio () depend on _probeok, while encode () does not look at it.
TranscodeFfmpeg::TranscodeFfmpeg (string infile)
	: _infile (infile)
{
	if (!SORREL::SorrelVideoToolPaths::transcoder_exe (_ffmpeg_exe, _ffprobe_exe)) {
		Kiln::warning
			<< string_compose (
				   _ ("ffmpeg installation was not found on this system.\n"
				      "%1 requires ffmpeg and ffprobe from %2 - version 1.1 or newer.\n"
				      "Video import and export is not possible until you install tools.\n\n"
				      "The tools are included with the %1 releases from %3 and also available "
				      "with the video-server at %4\n\n"
				      "Important: the files need to be installed in $PATH and named ffmpeg_mirvox "
				      "and ffprobe_mirvox.\n"
				      "If you already have a suitable ffmpeg installation on your system, we "
				      "recommend creating symbolic links from ffmpeg to ffmpeg_mirvox and from "
				      "ffprobe to ffprobe_mirvox.\n\nsee also %5"),
				   PROGRAM_NAME, tools_site, maker_site, server_site, setup_manual)
			<< endmsg;
		return;
	}
	_ffexecok = true;
	if (!_infile.empty ()) {
		_probeok = probe ();
	}
}

TranscodeFfmpeg::~TranscodeFfmpeg ()
{
	/* a job still running keeps its child; only our side goes */
	drop_connections ();
	// release () gives up the pointer without destroying the SystemExec. The connections have to
	// go before that, because a job that outlives this object would otherwise call into freed
	// memory.
	SORREL::SystemExec* running = _ffcmd.release ();
	(void) running;
}

// Blocks until ffprobe has ended and then reads all its output at once. True means only that there
// was output to read: a file without video also succeeds and leaves _width at 0, which transcode
// () checks for itself.
bool
TranscodeFfmpeg::probe ()
{
	// ffprobeparse () appends, so output from an earlier run would be read again.
	_ffoutput.clear ();
	/* ffprobe would wait forever on a FIFO with no writer, or read a device without end */
	if (!Glib::file_test (_infile, Glib::FILE_TEST_IS_REGULAR)) {
		Kiln::warning << string_compose (_ ("Cannot read video file \"%1\": it is not a regular file."),
						 _infile)
			      << endmsg;
		return false;
	}
	// "nk=0" keeps the key names, so each row is the section's name followed by "key=value"
	// fields, which is what read_probe () takes apart.
	std::vector<string> const argv = { _ffprobe_exe,   "-print_format", "csv=nk=0",
					   "-show_format", "-show_streams", file_argument (_infile) };
	_ffcmd.reset (new SORREL::SystemExec (_ffprobe_exe, argv));
	_ffcmd->ReadStdout.connect_same_thread (*this, [this] (string d, size_t s) { ffprobeparse (d, s); });
	// Unlike the output handler, which runs in the thread that emits, this one is passed to the
	// GUI event loop.
	_ffcmd->Terminated.connect (
		*this, invalidator (*this), [this] () { ffexit (); }, Guikit::UI::instance ());
	if (_ffcmd->start (Kiln::SystemExec::IgnoreAndClose, SORREL::SystemExec::_vfork_exec_wrapper)) {
		Kiln::warning << _ffcmd->error_text () << endmsg;
		_ffcmd.reset ();
		RunEnded (); /* EMIT SIGNAL */
		return false;
	}
	// Waits for the child only; _ffcmd stays set until ffexit () has run, so the loop below gives
	// that up to 299 x 5 ms, about 1.5 seconds.
	_ffcmd->wait ();

	/* the end arrives through the GUI event loop, which GUIIdle runs */
	for (int timeout = 0; _ffcmd && timeout < 299; ++timeout) {
		Glib::usleep (5000);
		SORREL::GUIIdle (); /* EMIT SIGNAL */
	}
	// With _ffcmd still set the end never arrived, and the output may be incomplete. Empty output
	// means that ffprobe had nothing to say about the file.
	if (_ffcmd || _ffoutput.empty ()) {
		return false;
	}

	std::vector<std::vector<string>> rows;
	/* ffprobe's "csv" writer follows the video server's CSV rule */
	VideoUtils::ParseCSV (_ffoutput, rows);
	read_probe (rows);
	return true;
}

void
TranscodeFfmpeg::read_probe (std::vector<std::vector<string>> const& rows)
{
	// Zero stands for "not known yet" below: several fields are taken only while their value is
	// still 0, so leftovers would block them.
	_width = _height = 0;
	_aspect = _fps = 0;
	_duration = 0;
	_sar.clear ();
	_codec.clear ();
	_audio.clear ();
	string container_duration;

	for (auto const& row : rows) {
		if (row.empty ()) {
			continue;
		}
		if (row[0] == "format") {
			for (auto const& f : row) {
				string::size_type const eq = f.find ('=');
				if (eq != string::npos && f.substr (0, eq) == "duration") {
					// Only remembered here: it is used after the loop, and only if no stream gave
					// a duration, so the order of the rows does not matter.
					container_duration = f.substr (eq + 1);
				}
			}
			continue;
		}
		// The size check covers the row[5] below, where ffprobe puts codec_type.
		if (row[0] != "stream" || row.size () < 6) {
			continue;
		}
		// The first video stream with a width wins; later ones, such as an embedded cover picture,
		// are skipped.
		if (row[5] == "codec_type=video" && _width == 0) {
			double timebase = 0;
			// One pass in ffprobe's order: the frame rate and the time base have to come before
			// the durations, which need both to be turned into frames.
			for (size_t i = 1; i < row.size (); ++i) {
				string::size_type const eq = row[i].find ('=');
				if (eq == string::npos) {
					continue;
				}
				string const key = row[i].substr (0, eq);
				string const value = row[i].substr (eq + 1);
				double num, den;
				if (key == "index") {
					// Kept for encode (), which maps this stream when asked to map streams.
					_videoidx = atoi (value.c_str ());
				} else if (key == "width") {
					_width = atoi (value.c_str ());
				} else if (key == "height") {
					_height = atoi (value.c_str ());
				} else if (key == "codec_name") {
					append_word (_codec, value);
				} else if (key == "codec_long_name") {
					append_word (_codec, "[" + value + "]");
				} else if (key == "codec_tag_string") {
					append_word (_codec, "(" + value + ")");
				} else if (key == "r_frame_rate") {
					_fps = parse_rate (value);
				} else if (key == "avg_frame_rate" && _fps == 0) {
					// The average is only a fallback, for a first rate that was missing or "0/0".
					_fps = parse_rate (value);
				} else if (key == "time_base") {
					timebase = parse_rate (value);
				} else if (key == "duration_ts" && _fps != 0 && timebase != 0) {
					// The duration is kept in frames: 65536 ticks of 1/16384 second are 4 seconds,
					// which at 25 frames a second makes 100.
					_duration = g_ascii_strtod (value.c_str (), nullptr) * timebase * _fps;
				} else if (key == "duration" && _fps != 0 && _duration == 0) {
					// In seconds this time, and only if the tick count gave nothing; "N/A" reads
					// as 0 and so leaves the way free for the next source.
					_duration = g_ascii_strtod (value.c_str (), nullptr) * _fps;
				} else if (key == "sample_aspect_ratio" && split_ratio (value, num, den)) {
					_sar = value;
					// encode () puts this value into a filter description, where a colon separates
					// the options, so "16:15" is kept as "16/15".
					_sar[_sar.find (':')] = '/';
				} else if (key == "display_aspect_ratio" && split_ratio (value, num, den)) {
					_aspect = num / den;
				} else if (key == "timecode" && _duration == 0 && _fps > 0 && row.size () > 16) {
					int h, m, s;
					char f[33];
					if (sscanf (row[16].c_str (), "%d:%d:%d:%32s", &h, &m, &s, f) == 4) {
						_duration = floor (_fps * (h * 3600.0 + m * 60.0 + s + fraction (f)));
					}
				}
			}
			// No usable display ratio, which includes "0:1": the pixels are taken as square, so
			// 720 x 576 gives 1.25.
			if (_aspect == 0 && _height != 0) {
				_aspect = _width / (double) _height;
			}
		} else if (row[5] == "codec_type=audio") {
			// The position in _audio is the number that extract_audio () takes, while stream_id
			// keeps ffprobe's own index. With the video as stream 0, the first audio stream is
			// _audio[0] with the id "1".
			FFAudioStream as;
			for (size_t i = 1; i < row.size (); ++i) {
				string::size_type const eq = row[i].find ('=');
				if (eq == string::npos) {
					continue;
				}
				string const key = row[i].substr (0, eq);
				string const value = row[i].substr (eq + 1);
				if (key == "channels") {
					as.channels = atoi (value.c_str ());
				} else if (key == "index") {
					as.stream_id = value;
				} else if (key == "codec_name" || key == "codec_long_name") {
					append_word (as.name, value);
				} else if (key == "sample_fmt") {
					append_word (as.name, "FMT:" + value);
				} else if (key == "sample_rate") {
					append_word (as.name, "SR:" + value);
				}
			}
			_audio.push_back (as);
		}
	}

	// Last resort, with a warning because the container's length need not be that of the video
	// stream. Without a frame rate the seconds cannot be turned into frames, and the duration
	// stays 0.
	if (_duration == 0 && !container_duration.empty () && _fps > 0) {
		Kiln::warning << _ ("using video-duration from format (container).") << endmsg;
		_duration = g_ascii_strtod (container_duration.c_str (), nullptr) * _fps;
	}
}

// Returns as soon as the child has started. Progress then comes through the chosen parser and the
// end through ffexit (), which emits RunEnded.
bool
TranscodeFfmpeg::start_ffmpeg (char const* title, std::vector<string> const& argv, Parser parser)
{
	if (_debug) {
		std::cout << title << std::endl;
		for (auto const& a : argv) {
			std::cout << a << " ";
		}
		std::cout << std::endl;
	}
	// Replaces whatever _ffcmd held, so one object runs one job at a time.
	_ffcmd.reset (new SORREL::SystemExec (_ffmpeg_exe, argv));
	if (parser == VideoFrames) {
		_ffcmd->ReadStdout.connect_same_thread (*this, [this] (string d, size_t s) { ffmpegparse_v (d, s); });
	} else {
		_ffcmd->ReadStdout.connect_same_thread (*this, [this] (string d, size_t s) { ffmpegparse_a (d, s); });
	}
	_ffcmd->Terminated.connect (
		*this, invalidator (*this), [this] () { ffexit (); }, Guikit::UI::instance ());
	// ffmpeg writes its progress to the error output; merging it is what brings it to the
	// ReadStdout handlers. A failed start emits RunEnded as well, before false is returned, so
	// listeners have to expect it during this call.
	if (_ffcmd->start (Kiln::SystemExec::MergeWithStdout, SORREL::SystemExec::_vfork_exec_wrapper)) {
		Kiln::warning << _ffcmd->error_text () << endmsg;
		_ffcmd.reset ();
		RunEnded (); /* EMIT SIGNAL */
		return false;
	}
	return true;
}

bool
TranscodeFfmpeg::transcode (string outfile, int width, int height, int kbitps)
{
	/* a file without a video stream has no size to scale from */
	if (!_probeok || _width <= 0 || _height <= 0 || _aspect <= 0) {
		return false;
	}
	// The picture is never enlarged: a size that is zero, negative or larger than the source is
	// replaced. The height then follows from the width, so 720 x 576 with an aspect of 1.25 and a
	// wanted width of 360 gives 288.
	int const w = (width <= 0 || width > _width) ? _width : width;
	int const h = (height <= 0 || height > _height) ? (int) floor (w / _aspect) : height;
	// Counted in steps of 10 kbit, as "0k" is appended below: 5000 becomes 500 and then "5000k".
	// With 0 it is worked out from the picture: 0.00007 x 25 x 640 x 360 = 403.2 gives "4030k".
	// The limits keep the result between "100k" and "10000k".
	int bitrate = kbitps != 0 ? kbitps / 10 : (int) floor (0.00007 * _fps * w * h);
	if (bitrate < 10) {
		bitrate = 10;
	}
	if (bitrate > 1000) {
		bitrate = 1000;
	}
	/* ffmpeg 5 has no "-intra" any more; "-g 1" and MJPEG keep every frame a key frame */
	std::vector<string> const argv = { _ffmpeg_exe,
					   "-i",
					   file_argument (_infile),
					   "-b:v",
					   std::to_string (bitrate) + "0k",
					   "-s",
					   string_compose ("%1x%2", w, h),
					   "-y",
					   "-vcodec",
					   "mjpeg",
					   "-an",
					   "-g",
					   "1",
					   file_argument (outfile) };
	return start_ffmpeg ("TRANSCODE VIDEO:", argv, VideoFrames);
}

bool
TranscodeFfmpeg::extract_audio (string outfile, int64_t /*samplerate*/, uint32_t stream)
{
	// Counts audio streams only, from 0, in the order in which read_probe () stored them.
	if (!_probeok || stream >= _audio.size ()) {
		return false;
	}
	FFAudioStream const& as = _audio[stream];
	// The map takes the stream's index in the file and not its place in _audio. No sample rate is
	// passed on, so the audio keeps that of the source.
	std::vector<string> const argv = { _ffmpeg_exe,
					   "-i",
					   file_argument (_infile),
					   "-ac",
					   string_compose ("%1", as.channels),
					   "-map",
					   "0:" + as.stream_id,
					   "-vn",
					   "-acodec",
					   "pcm_f32le",
					   "-y",
					   file_argument (outfile) };
	return start_ffmpeg ("EXTRACT AUDIO:", argv, AudioTime);
}

// The order of the arguments matters, since ffmpeg applies options to the next file named. The
// offset stands before the first input and so moves only the video; settings and metadata come
// after both inputs and so belong to the output. The video is input 0 and the audio input 1.
bool
TranscodeFfmpeg::encode (string outfile, string inf_a, string inf_v, FFSettings settings, FFSettings meta,
			 bool map_streams)
{
	std::vector<string> argv;
	argv.push_back (_ffmpeg_exe);
	if (_av_offset < 0) {
		/* a negative "-itsoffset" makes ffmpeg drop the frames before zero
		   and end the video early, under "-t" too; seeking into the input
		   starts it at the same picture */
		argv.push_back ("-ss");
		argv.push_back (string_compose ("%1", -_av_offset));
	} else if (_av_offset > 0) {
		argv.push_back ("-itsoffset");
		argv.push_back (string_compose ("%1", _av_offset));
	}
	argv.push_back ("-i");
	argv.push_back (file_argument (inf_v));
	argv.push_back ("-i");
	argv.push_back (file_argument (inf_a));
	for (auto const& s : settings) {
		argv.push_back (s.first);
		argv.push_back (s.second);
	}
	for (auto const& m : meta) {
		argv.push_back ("-metadata");
		argv.push_back (Kiln::SystemExec::format_key_value_parameter (m.first, m.second));
	}

	if (_fps > 0) {
		// Rounds both black parts to whole frames: at 25 frames a second 0.51 seconds is 12.75
		// frames, so 13 frames or 0.52 seconds. The rounded values stay in the members.
		_lead_in = rint (_fps * _lead_in) / _fps;
		_lead_out = rint (_fps * _lead_out) / _fps;
	}
	if (_lead_in != 0 || _lead_out != 0) {
		string const sar = _sar.empty () ? string () : ":sar=" + _sar;
		// concat joins only pieces of equal size and pixel shape, so the black parts take both
		// from the probed video.
		string const pre = string_compose ("color=c=black:s=%1x%2:d=", _width, _height) +
				   string_compose ("%1", _lead_in) + sar;
		string const post = string_compose ("color=c=black:s=%1x%2:d=", _width, _height) +
				    string_compose ("%1", _lead_out) + sar;
		string filter;
		// n counts the pieces: three with black at both ends, otherwise two. A lead-in of 2
		// seconds at 640 x 480 gives "color=c=black:s=640x480:d=2 [pre]; [pre] [in] concat=n=2".
		if (_lead_in != 0 && _lead_out != 0) {
			filter = pre + " [pre]; " + post + " [post]; [pre] [in] [post] concat=n=3";
		} else if (_lead_in != 0) {
			filter = pre + " [pre]; [pre] [in] concat=n=2";
		} else {
			filter = post + " [post]; [in] [post] concat=n=2";
		}
		argv.push_back ("-vf");
		argv.push_back (filter);
	}
	// Without a map ffmpeg chooses the streams by its own rules.
	if (map_streams) {
		argv.push_back ("-map");
		argv.push_back (string_compose ("0:%1", _videoidx));
		argv.push_back ("-map");
		argv.push_back ("1:0");
	}
	// Overwrites an existing file; without it ffmpeg would stop to ask on its input.
	argv.push_back ("-y");
	argv.push_back (file_argument (outfile));
	return start_ffmpeg ("EXPORT ENCODE:", argv, VideoFrames);
}

TranscodeFfmpeg::FFSettings
TranscodeFfmpeg::default_encoder_settings ()
{
	FFSettings ffs;
	// Keys carry their dash because encode () passes them on as they are; the metadata keys below
	// have none, as encode () puts "-metadata" before each.
	ffs["-vcodec"] = "mpeg4";
	ffs["-acodec"] = "ac3";
	ffs["-b:v"] = "5000k";
	ffs["-b:a"] = "160k";
	return ffs;
}

TranscodeFfmpeg::FFSettings
TranscodeFfmpeg::default_meta_data ()
{
	FFSettings ffm;
	ffm["comment"] = "Created with " PROGRAM_NAME;
	return ffm;
}

void
TranscodeFfmpeg::cancel ()
{
	if (!_ffcmd || !_ffcmd->is_running ()) {
		return;
	}
	// "q" asks ffmpeg to stop and finish the output file properly. The caller is blocked for the
	// full second that it gets for this, and only then is it terminated.
	_ffcmd->write_to_stdin (string ("q"));
	Glib::usleep (1000000);
	// Checked again because ffexit () empties _ffcmd when the end of the job is handled.
	if (_ffcmd) {
		_ffcmd->terminate ();
	}
}

void
TranscodeFfmpeg::ffexit ()
{
	// Emptied before the signal, so a listener may start the next job from RunEnded without having
	// it destroyed here. It also ends the waiting loop in probe ().
	_ffcmd.reset ();
	RunEnded (); /* EMIT SIGNAL */
}

void
TranscodeFfmpeg::ffprobeparse (string d, size_t /*s*/)
{
	// A piece may end in the middle of a line, so nothing is parsed until the whole output is
	// there.
	_ffoutput += d;
}

void
TranscodeFfmpeg::ffmpegparse_v (string d, size_t /*s*/)
{
	// The search minds upper and lower case, hence three spellings. It does not return, so a piece
	// that also starts with "frame=" still counts as progress.
	if (d.find ("ERROR") != string::npos || d.find ("Error") != string::npos || d.find ("error") != string::npos) {
		Kiln::warning << "ffmpeg-error: " << d << endmsg;
	}
	if (d.compare (0, 6, "frame=") == 0) {
		// atoll () skips the padding and stops after the digits: "frame=  120 fps=25" gives 120.
		long long const f = atoll (d.c_str () + 6);
		if (f == 0) {
			ProgressChanged (0, 0); /* EMIT SIGNAL */
		} else {
			ProgressChanged (f, _duration); /* EMIT SIGNAL */
		}
		return;
	}
	if (_debug) {
		// Cuts trailing blanks and line ends; a piece with nothing else prints as empty.
		string::size_type const end = d.find_last_not_of (" \t\r\n");
		printf ("ffmpeg: '%s'\n", end == string::npos ? "" : d.substr (0, end + 1).c_str ());
	}
}

void
TranscodeFfmpeg::ffmpegparse_a (string d, size_t /*s*/)
{
	string::size_type const t = d.find ("time=");
	if (t == string::npos) {
		return;
	}
	int h, m, s;
	char f[32];
	// Needs all four parts, as in "00:01:02.50". Anything else after "time=", such as "N/A", is
	// reported as 0 of 0.
	if (sscanf (d.c_str () + t + 5, "%d:%d:%d.%31s", &h, &m, &s, f) != 4) {
		ProgressChanged (0, 0); /* EMIT SIGNAL */
		return;
	}
	double const secs = h * 3600.0 + m * 60.0 + s + fraction (f);
	// Audio progress is counted in video frames too: 62.5 seconds are 6250 hundredths, and at 25
	// frames a second 6250 x 0.25 = 1562.5 becomes 1562.
	int64_t const frames = (int64_t) ((int64_t) floor (secs * 100.0) * (0.01 * _fps));
	// The audio may run longer than the video, so the position is held at the total.
	ProgressChanged (std::min (frames, _duration), _duration); /* EMIT SIGNAL */
}
