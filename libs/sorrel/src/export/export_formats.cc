/*
 * Builds the lists of choices an export format offers and answers what each file type can hold. A
 * format is set up from one format id; that id filters its sample formats through ExportWriter and
 * later decides the answers on tags, rates and sample formats. The selectable entries are shared
 * states whose signals are forwarded by HasSampleFormat, and the current choice is found by asking
 * the states, not stored apart.
 */
#include "sorrel/export_formats.h"

#include "sorrel/export_writer.h"

namespace SORREL {

HasSampleFormat::SampleFormatState::SampleFormatState (ExportFormatBase::SampleFormat f, std::string const& n)
	: format (f)
{
	set_name (n);
}

HasSampleFormat::DitherTypeState::DitherTypeState (ExportFormatBase::DitherType t, std::string const& n)
	: type (t)
{
	set_name (n);
}

HasSampleFormat::HasSampleFormat (ExportFormatBase::FormatId id)
{
	static const struct {
		ExportFormatBase::SampleFormat f;
		char const* name;
	} formats[] = {
		{ ExportFormatBase::SF_16, "16-bit" },
		{ ExportFormatBase::SF_24, "24-bit" },
		{ ExportFormatBase::SF_32, "32-bit" },
		{ ExportFormatBase::SF_Float, "float" },
	};
	static const struct {
		ExportFormatBase::DitherType t;
		char const* name;
	} dithers[] = {
		{ ExportFormatBase::D_None, "None" },
		{ ExportFormatBase::D_Rect, "Rectangular" },
		{ ExportFormatBase::D_Tri, "Triangular" },
		{ ExportFormatBase::D_Shaped, "Shaped Noise" },
	};
	/* each state's signals are passed on with the state, so a listener
	 * of the format hears which one changed */
	for (auto const& f : formats) {
		/* one the file type cannot hold is not offered: the export would refuse it */
		if (!ExportWriter::format_supported (id, f.f)) {
			continue;
		}
		SampleFormatPtr s (new SampleFormatState (f.f, f.name));
		// The lambdas below live in the state's own signals, so capturing s itself would make the
		// state keep itself alive. They also hold a bare this, so the connections in _connections
		// must not outlast this object.
		boost::weak_ptr<SampleFormatState> w (s);
		s->SelectedFlagChanged.connect_same_thread (
			_connections, [this, w] (bool yn) { SampleFormatSelectedFlagChanged (yn, w); });
		s->CompatibleFlagChanged.connect_same_thread (
			_connections, [this, w] (bool yn) { SampleFormatCompatibleFlagChanged (yn, w); });
		_sample_formats.push_back (s);
	}
	// Dither types are not filtered by id: all four are listed for every file type.
	for (auto const& d : dithers) {
		DitherTypePtr s (new DitherTypeState (d.t, d.name));
		boost::weak_ptr<DitherTypeState> w (s);
		s->SelectedFlagChanged.connect_same_thread (
			_connections, [this, w] (bool yn) { DitherTypeSelectedFlagChanged (yn, w); });
		s->CompatibleFlagChanged.connect_same_thread (
			_connections, [this, w] (bool yn) { DitherTypeCompatibleFlagChanged (yn, w); });
		_dither_types.push_back (s);
	}
}

// Scans in table order and returns the first selected state. The result is a null pointer when
// none is selected, so check it before use.
HasSampleFormat::SampleFormatPtr
HasSampleFormat::selected_sample_format () const
{
	for (auto const& s : _sample_formats) {
		if (s->selected ()) {
			return s;
		}
	}
	return SampleFormatPtr ();
}

HasSampleFormat::DitherTypePtr
HasSampleFormat::selected_dither_type () const
{
	for (auto const& s : _dither_types) {
		if (s->selected ()) {
			return s;
		}
	}
	return DitherTypePtr ();
}

HasCodecQuality::HasCodecQuality ()
{
	// The number is the percentage in the label, except -1, which stands for leaving the choice to
	// the encoder.
	static const struct {
		char const* name;
		int q;
	} qualities[] = {
		{ "Encoder default", -1 }, { "Low (0%)", 0 },    { "Moderate (40%)", 40 },
		{ "Medium (60%)", 60 },    { "High (80%)", 80 }, { "Very High (100%)", 100 },
	};
	for (auto const& q : qualities) {
		_codec_qualities.push_back (CodecQualityPtr (new CodecQuality (q.name, q.q)));
	}
}

// Matches exactly, without rounding to the nearest step: 60 is found, 50 is not, and -1 counts as
// a listed quality.
bool
HasCodecQuality::has_codec_quality (int q) const
{
	for (auto const& c : _codec_qualities) {
		if (c->quality == q) {
			return true;
		}
	}
	return false;
}

ExportFormat::ExportFormat (std::string const& n, ExportFormatBase::FormatId id, ExportQuality q, bool bwf)
	: _format_id (id)
	, _quality (q)
	, _broadcast_info (bwf)
{
	set_name (n);
}

bool
ExportFormat::supports_tagging () const
{
	return ExportWriter::carries_tags (_format_id);
}

bool
ExportFormat::holds_rate (uint32_t rate) const
{
	/* MPEG-1 layer III stops at 48 kHz */
	if (_format_id == ExportFormatBase::F_MP3) {
		// So 44100 and 48000 pass for MP3, while 88200 does not.
		return rate <= 48000;
	}
	return rate > 0;
}

// Asks the same question as the HasSampleFormat constructor, so this answer and the offered list
// agree for one id.
bool
ExportFormat::holds_sample_format (ExportFormatBase::SampleFormat f) const
{
	return ExportWriter::format_supported (_format_id, f);
}

ExportFormatLinear::ExportFormatLinear (std::string const& n, ExportFormatBase::FormatId id)
	: ExportFormat (n, id, Q_LosslessLinear, false)
	, HasSampleFormat (id)
{
}

// Has the same id and quality as a linear WAV format; the broadcast flag is what sets it apart.
ExportFormatBWF::ExportFormatBWF ()
	: ExportFormat ("Broadcast Wave", ExportFormatBase::F_WAV, Q_LosslessLinear, true)
	, HasSampleFormat (ExportFormatBase::F_WAV)
{
}

ExportFormatFLAC::ExportFormatFLAC ()
	: ExportFormat ("FLAC", ExportFormatBase::F_FLAC, Q_LosslessCompression, false)
	, HasSampleFormat (ExportFormatBase::F_FLAC)
{
}

ExportFormatOggVorbis::ExportFormatOggVorbis ()
	: ExportFormat ("Ogg Vorbis", ExportFormatBase::F_Ogg, Q_LossyCompression, false)
{
}

// F_MP3 is the id that puts this format under the 48 kHz limit in holds_rate.
ExportFormatFFMPEG::ExportFormatFFMPEG ()
	: ExportFormat ("MP3", ExportFormatBase::F_MP3, Q_LossyCompression, false)
{
}

// The sets are taken by value and moved into place, so a caller's own sets stay as they were
// unless it moves them in.
ExportFormatCompatibility::ExportFormatCompatibility (std::string const& n,
						      std::set<ExportFormatBase::FormatId> formats,
						      std::set<uint32_t> rates,
						      std::set<ExportFormatBase::SampleFormat> sample_formats)
	: _formats (std::move (formats))
	, _rates (std::move (rates))
	, _sample_formats (std::move (sample_formats))
{
	set_name (n);
}

} // namespace SORREL
