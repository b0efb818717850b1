/* ExportFormatSpecification: everything about the file an export writes:
 * file type and extension, sample rate (0: the session's), sample format,
 * dithering, rate-conversion quality, normalising (peak or loudness),
 * broadcast-wave chunk, silence trimming and padding, the CD marker files,
 * codec quality and the post-export command, read from and written to its
 * XML state.
 *
 * Set up from one thread before the export starts; read-only while it
 * runs. set_state and get_state allocate. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/any_time.h"
#include "sorrel/export_format_base.h"

class XMLNode;

namespace SORREL {

class ExportFormatSpecification : public ExportFormatBase
{
public:
	ExportFormatSpecification ();

	/* Reads the state; -1 (the previous settings kept) when a value is
	 * missing or names nothing this engine writes. error() says which. */
	int set_state (XMLNode const& node);
	XMLNode& get_state () const;

	std::string const& name () const { return _name; }
	std::string const& id () const { return _id; }
	std::string const& extension () const { return _extension; }
	Type type () const { return _type; }
	FormatId format_id () const { return _format_id; }
	uint32_t sample_rate () const { return _sample_rate; }
	SRCQuality src_quality () const { return _src_quality; }
	SampleFormat sample_format () const { return _sample_format; }
	DitherType dither_type () const { return _dither_type; }
	bool tag () const { return _tag; }
	bool has_broadcast_info () const { return _broadcast_info; }
	bool normalize () const { return _normalize; }
	float normalize_dbfs () const { return _normalize_dbfs; }
	/* normalise to an integrated loudness, the true peak under a limit */
	bool normalize_loudness () const { return _normalize_loudness; }
	float normalize_lufs () const { return _normalize_lufs; }
	float normalize_dbtp () const { return _normalize_dbtp; }
	/* run on each file written; see ExportPostCommand for its placeholders */
	std::string const& command () const { return _command; }
	bool trim_beginning () const { return _trim_beginning; }
	bool trim_end () const { return _trim_end; }
	/* silence put before and after the audio; a zero time adds none */
	AnyTime const& silence_beginning () const { return _silence_beginning; }
	AnyTime const& silence_end () const { return _silence_end; }
	/* CD marker files written beside the audio, from the span's CD markers */
	bool with_cue () const { return _with_cue; }
	bool with_toc () const { return _with_toc; }
	bool with_mp4chaps () const { return _with_mp4chaps; }
	/* the encoder's quality for the lossy types (0..100); -1: its default */
	int codec_quality () const { return _codec_quality; }
	bool tag_support () const { return _tag_support; }
	std::string const& format_name () const { return _format_name; }
	uint32_t channel_limit () const { return _channel_limit; }

	/* one line: the name (when asked), type, depth, rate and processing */
	std::string description (bool include_name = true) const;

	void set_name (std::string const& n) { _name = n; }
	void set_id (std::string const& id) { _id = id; }
	void set_sample_rate (uint32_t r) { _sample_rate = r; }
	void set_src_quality (SRCQuality q) { _src_quality = q; }
	void set_trim_beginning (bool yn) { _trim_beginning = yn; }
	void set_trim_end (bool yn) { _trim_end = yn; }
	void set_silence_beginning (AnyTime const& t) { _silence_beginning = t; }
	void set_silence_end (AnyTime const& t) { _silence_end = t; }
	void set_with_cue (bool yn) { _with_cue = yn; }
	void set_with_toc (bool yn) { _with_toc = yn; }
	void set_with_mp4chaps (bool yn) { _with_mp4chaps = yn; }
	void set_codec_quality (int q) { _codec_quality = q; }
	void set_tag_support (bool yn) { _tag_support = yn; }
	void set_sample_format (SampleFormat f) { _sample_format = f; }
	void set_dither_type (DitherType d) { _dither_type = d; }
	void set_normalize (bool yn) { _normalize = yn; }
	void set_normalize_dbfs (float db) { _normalize_dbfs = db; }
	void set_normalize_loudness (bool yn) { _normalize_loudness = yn; }
	void set_normalize_lufs (float lufs) { _normalize_lufs = lufs; }
	void set_normalize_dbtp (float db) { _normalize_dbtp = db; }
	void set_command (std::string const& c) { _command = c; }
	void set_format_id (FormatId);
	void set_broadcast_info (bool yn) { _broadcast_info = yn; }
	/* the session's metadata as the file's tags, where its type carries them */
	void set_tag (bool yn) { _tag = yn; }

	/* analyse each exported file for the export report */
	bool analyse () const { return _analyse; }
	void set_analyse (bool yn) { _analyse = yn; }

	void set_soundcloud_upload (bool yn) { _soundcloud_upload = yn; }
	bool soundcloud_upload () const { return _soundcloud_upload; }

	std::string const& error () const { return _error; }

private:
	int fail (std::string const&);

	std::string _name;
	std::string _id;
	std::string _extension = "wav";
	std::string _format_name = "WAV";
	Type _type = T_Sndfile;
	FormatId _format_id = F_WAV;
	uint32_t _sample_rate = 0;
	SRCQuality _src_quality = SRC_SincBest;
	SampleFormat _sample_format = SF_16;
	DitherType _dither_type = D_None;
	bool _tag = true;
	bool _tag_support = false;
	bool _broadcast_info = false;
	bool _normalize = false;
	float _normalize_dbfs = 0.f;
	bool _normalize_loudness = false;
	float _normalize_lufs = -23.f;
	float _normalize_dbtp = -1.f;
	std::string _command;
	bool _trim_beginning = false;
	bool _trim_end = false;
	AnyTime _silence_beginning;
	AnyTime _silence_end;
	bool _with_cue = false;
	bool _with_toc = false;
	bool _with_mp4chaps = false;
	int _codec_quality = -1;
	uint32_t _channel_limit = 256;
	bool _soundcloud_upload = false;
	bool _analyse = false;
	std::string _error;
};

typedef boost::shared_ptr<ExportFormatSpecification> ExportFormatSpecPtr;

} // namespace SORREL
