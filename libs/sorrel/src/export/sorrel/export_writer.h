/* ExportWriter: the file end of an export. Takes interleaved float frames
 * at the session rate, converts the rate (libsamplerate), optionally
 * normalises to a sample peak or to an integrated loudness (EBU R128,
 * held under a true-peak ceiling) and trims silence at either end (for
 * both the converted audio is kept in an unlinked scratch file and
 * written out in a second pass), pads silence, dithers to 16 or 24 bits,
 * and writes one WAV, AIFF, FLAC, Ogg Vorbis or MP3 file (libsndfile) in the
 * chosen sample format, with an optional broadcast-wave chunk (WAV) and
 * tags (FLAC, Ogg Vorbis, MP3; an MP3's are an ID3v2 tag at its start and
 * an ID3v1 tag at its end, written here).
 *
 * The file is written through a Kiln::AtomicFile, under a temporary name
 * of the export's own beside the file it replaces (a link's target: the
 * link stays), and put in place only by a successful finish(); a writer
 * that is abandoned or destroyed unfinished removes its temporary file, so
 * a failed export never leaves a half-written file behind and an existing
 * one stays whole. The temporary files of exports whose process was
 * killed are removed by the next writer that opens in that folder.
 *
 * A float WAV gets the 18-byte format chunk (with its extension size)
 * and the "fact" chunk that readers expect of a non-PCM WAV.
 *
 * A file longer than a RIFF WAV can hold (4 GiB of samples) is written
 * as RF64 when Spec::frames says so; shorter ones stay plain WAV, and a
 * WAV that gets longer than it can hold fails instead of wrapping its
 * header. open() refuses an export whose length does not fit in the
 * free space of its folder.
 *
 * One thread at a time (the export's writer thread). open() allocates;
 * write() and finish() do file I/O and block: never call them from the
 * audio thread. */
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <samplerate.h>
#include <sndfile.h>

#include "sorrel/export_format_base.h"
#include "sorrel/sndfile_file.h"

namespace Kiln {
class AtomicFile;
}

namespace SORREL {

class ExportWriter
{
public:
	struct Spec {
		uint32_t channels = 2;
		uint32_t input_rate = 48000;
		uint32_t output_rate = 48000;
		ExportFormatBase::FormatId file_format = ExportFormatBase::F_WAV;
		/* ignored by Ogg Vorbis and MP3, which have none */
		ExportFormatBase::SampleFormat sample_format = ExportFormatBase::SF_16;
		/* applied to 16- and 24-bit integer files only */
		ExportFormatBase::DitherType dither = ExportFormatBase::D_None;
		ExportFormatBase::SRCQuality src_quality = ExportFormatBase::SRC_SincBest;
		bool normalize = false;
		float normalize_target_dbfs = 0.f;
		/* normalise to an integrated loudness instead of the sample peak,
		 * the true peak held at or under its limit */
		bool normalize_loudness = false;
		float normalize_target_lufs = -23.f;
		float normalize_true_peak_dbtp = -1.f;
		/* drops the frames before the first and after the last one above
		 * the threshold (linear; 0: only digital silence is dropped) */
		bool trim_start = false;
		bool trim_end = false;
		float trim_threshold = 0.f;
		/* frames of silence put before and after the audio, at the output rate */
		uint32_t pad_start = 0;
		uint32_t pad_end = 0;
		/* the lossy encoders' quality, 0 (smallest) to 100 (best); -1: their default */
		int codec_quality = -1;
		bool broadcast_info = false;
		SF_BROADCAST_INFO bwf {};
		/* the file's loudness is measured as it is written and goes into
		 * the broadcast chunk's loudness fields */
		bool measure_loudness = false;
		/* frames the file will get at the output rate; 0 when not known */
		uint64_t frames = 0;
		/* libsndfile's string fields (SF_STR_*) with their texts, for
		 * the file types that carry them */
		std::vector<std::pair<int, std::string>> tags;
	};

	/* Progress of the normalising pass: (cycle done, total cycles). */
	typedef std::function<void (uint32_t, uint32_t)> NormalizeProgress;

	ExportWriter (std::string const& path, Spec const& spec);
	~ExportWriter ();

	ExportWriter (ExportWriter const&) = delete;
	ExportWriter& operator= (ExportWriter const&) = delete;

	/* Creates the temporary file; false with error() set on failure. */
	bool open ();

	/* Appends frames (channels() floats each). */
	bool write (float const* interleaved, uint32_t frames);

	/* Flushes the converter, runs the normalising pass when asked for,
	 * closes the file and renames it to its final path. */
	bool finish (NormalizeProgress const& progress = NormalizeProgress ());

	/* Drops the temporary file without touching the destination. */
	void abandon ();

	std::string const& path () const { return _path; }
	std::string const& error () const { return _error; }
	uint64_t frames_written () const { return _frames_out; }
	/* frames in the file, silence padding included */
	uint64_t frames_in_file () const { return _frames_emitted; }
	/* frames the start trim dropped, at the output rate, once finish() ran */
	uint64_t trimmed_start () const { return _trimmed_start; }
	float peak () const { return _peak; }
	/* of the audio before normalising, once finish() ran the second pass;
	 * -HUGE_VAL when unmeasured or silent */
	double loudness_lufs () const { return _lufs; }
	double true_peak () const { return _true_peak; }
	/* the gain the normalising pass applied (1 without one) */
	float normalize_gain () const { return _normalize_gain; }
	Spec const& spec () const { return _spec; }

	/* Number of normalising cycles finish() will run (0 without
	 * normalising); valid once the last write() has returned. */
	uint32_t normalize_cycles () const;

	static int src_converter (ExportFormatBase::SRCQuality);
	static bool format_supported (ExportFormatBase::SampleFormat);
	/* whether the file type carries tags (FLAC, Ogg Vorbis, MP3) */
	static bool carries_tags (ExportFormatBase::FormatId);
	/* whether the file type holds that sample format */
	static bool format_supported (ExportFormatBase::FormatId, ExportFormatBase::SampleFormat);
	/* bytes of one sample in the file */
	static uint32_t sample_bytes (ExportFormatBase::SampleFormat);

	/* Frames handled per scratch/normalise cycle. */
	static constexpr uint32_t cycle_frames = 8192;

private:
	struct Loudness;

	bool fail (std::string const&);
	bool check_free_space ();
	void remove_stale_temporaries (std::string const& folder) const;
	bool convert_and_store (float const* in, uint32_t frames, bool end);
	bool store (float const* buf, uint32_t frames);
	bool emit (float const* buf, uint32_t frames);
	bool second_pass (NormalizeProgress const&);
	bool needs_second_pass () const;
	bool pad (uint32_t frames);
	/* padding goes out undithered: added silence stays digital silence */
	bool quantize_and_write (float const* buf, uint32_t frames, bool dither = true);
	void close_files ();

	std::string _path;
	/* the file being written, until it is in place */
	std::unique_ptr<Kiln::AtomicFile> _out;
	std::string _error;
	Spec _spec;

	std::unique_ptr<SndfileFile> _file;
	SNDFILE* _sf = nullptr;
	SRC_STATE* _src = nullptr;
	FILE* _scratch = nullptr;
	std::vector<float> _src_out;
	std::vector<float> _gain_buf;
	std::vector<int> _int_buf;
	std::unique_ptr<Loudness> _loudness;
	/* of what goes into the file, for the broadcast chunk */
	std::unique_ptr<Loudness> _written_loudness;
	bool finish_broadcast_info ();
	/* noise-shaping error of each channel, two samples back */
	std::vector<float> _shape_err;
	uint32_t _dither_seed = 0x12345678u;
	/* first and one past the last frame above the trim threshold */
	uint64_t _first_loud = UINT64_MAX;
	uint64_t _end_loud = 0;
	double _lufs = -HUGE_VAL;
	double _true_peak = -HUGE_VAL;
	bool _padded_start = false;
	uint64_t _trimmed_start = 0;

	uint64_t _frames_in = 0;
	uint64_t _frames_out = 0;
	uint64_t _frames_emitted = 0;
	uint64_t _riff_frames = 0; // the most a plain WAV of this format holds
	bool _rf64 = false;
	float _peak = 0.f;
	float _normalize_gain = 1.f;
	bool _finished = false;
};

} // namespace SORREL
