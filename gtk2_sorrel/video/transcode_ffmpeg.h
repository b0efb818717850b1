/* TranscodeFfmpeg: ffprobe and ffmpeg run for one input file. Construction
 * finds the programs and probes the file (blocking, up to about two
 * seconds); then one ffmpeg job at a time: an MJPEG copy of the video, one
 * audio stream as float PCM, or the export encode of a mix with a video.
 *
 * Called in the GUI thread. ProgressChanged is emitted in the child's
 * reader thread (connect it through the GUI event loop); RunEnded in the
 * GUI thread. The destructor does not stop a running job. */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"
#include "kiln/signals.h"

namespace SORREL {
class SystemExec;
}

class TranscodeFfmpeg : public Kiln::ScopedConnectionList, public sigc::trackable
{
public:
	struct FFAudioStream {
		std::string name;
		std::string stream_id;
		uint32_t channels = 0;
	};
	typedef std::vector<FFAudioStream> FFAudioStreams;
	typedef std::map<std::string, std::string> FFSettings;

	TranscodeFfmpeg (std::string infile);
	virtual ~TranscodeFfmpeg ();

	bool tools_found () const { return _ffexecok; }
	bool probe_succeeded () const { return _probeok; }
	int width () const { return _width; }
	int height () const { return _height; }
	double aspect_ratio () const { return _aspect; }
	double frame_rate () const { return _fps; }
	int64_t duration_frames () const { return _duration; }
	std::string const& video_codec () const { return _codec; }
	FFAudioStreams const& audio_streams () const { return _audio; }

	void set_frame_rate (double fps) { _fps = fps; }
	void set_duration_frames (int64_t frames) { _duration = frames; }
	void set_av_offset (double seconds) { _av_offset = seconds; }
	void set_lead_times (double in, double out)
	{
		_lead_in = in;
		_lead_out = out;
	}
	void set_debug_output (bool yn) { _debug = yn; }

	bool transcode (std::string outfile, int width, int height, int kbitps);
	bool extract_audio (std::string outfile, int64_t samplerate, uint32_t stream);
	bool encode (std::string outfile, std::string inf_a, std::string inf_v, FFSettings settings, FFSettings meta,
		     bool map_streams);

	static FFSettings default_encoder_settings ();
	static FFSettings default_meta_data ();

	void cancel ();

	Kiln::Signal2<void, int64_t, int64_t> ProgressChanged;
	Kiln::Signal0<void> RunEnded;

private:
	enum Parser { VideoFrames, AudioTime };

	bool probe ();
	void read_probe (std::vector<std::vector<std::string>> const& rows);
	bool start_ffmpeg (char const* title, std::vector<std::string> const& argv, Parser);
	void ffprobeparse (std::string d, size_t s);
	void ffmpegparse_v (std::string d, size_t s);
	void ffmpegparse_a (std::string d, size_t s);
	void ffexit ();

	std::string _infile;
	std::unique_ptr<SORREL::SystemExec> _ffcmd;

	double _fps = 0;
	double _aspect = 0;
	std::string _sar;
	int64_t _duration = 0;
	int _width = 0;
	int _height = 0;
	std::string _codec;
	int _videoidx = 0;

	double _av_offset = 0;
	double _lead_in = 0;
	double _lead_out = 0;

	bool _ffexecok = false;
	bool _probeok = false;

	FFAudioStreams _audio;
	std::string _ffoutput;

	std::string _ffmpeg_exe;
	std::string _ffprobe_exe;
	bool _debug = false;
};
