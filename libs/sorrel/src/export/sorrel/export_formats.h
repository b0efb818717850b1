/* The file formats an export format is chosen from, each a selectable item
 * of the format manager's list, with what it can hold: the sample rates,
 * the sample formats and dither types of a format with whole samples
 * (HasSampleFormat), or the encoder qualities of a lossy one
 * (HasCodecQuality), and the compatibilities (CD, DVD-A) that admit only
 * some of the formats, rates and sample formats.
 *
 * Built and used in the thread that edits a format; signals are emitted
 * there. Construction allocates. */
#pragma once

#include <set>
#include <vector>

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "kiln/scoped_connections.h"
#include "sorrel/export_format_base.h"

namespace SORREL {

/* the class of a file format's sound */
enum ExportQuality { Q_LosslessLinear = 0, Q_LosslessCompression, Q_LossyCompression };

class HasSampleFormat
{
public:
	class SampleFormatState : public ExportFormatBase::SelectableCompatible
	{
	public:
		SampleFormatState (ExportFormatBase::SampleFormat, std::string const& name);
		ExportFormatBase::SampleFormat format;
	};
	class DitherTypeState : public ExportFormatBase::SelectableCompatible
	{
	public:
		DitherTypeState (ExportFormatBase::DitherType, std::string const& name);
		ExportFormatBase::DitherType type;
	};
	typedef boost::shared_ptr<SampleFormatState> SampleFormatPtr;
	typedef boost::shared_ptr<DitherTypeState> DitherTypePtr;
	typedef std::vector<SampleFormatPtr> SampleFormatList;
	typedef std::vector<DitherTypePtr> DitherTypeList;

	/* the states of the sample formats the writer holds in files of
	 * that type and of every dither type */
	explicit HasSampleFormat (ExportFormatBase::FormatId);
	virtual ~HasSampleFormat () = default;

	SampleFormatList const& get_sample_formats () const { return _sample_formats; }
	DitherTypeList const& get_dither_types () const { return _dither_types; }
	SampleFormatPtr selected_sample_format () const;
	DitherTypePtr selected_dither_type () const;

	/* a state's flag changed: its new value and the state */
	Kiln::Signal2<void, bool, boost::weak_ptr<SampleFormatState>> SampleFormatSelectedFlagChanged;
	Kiln::Signal2<void, bool, boost::weak_ptr<SampleFormatState>> SampleFormatCompatibleFlagChanged;
	Kiln::Signal2<void, bool, boost::weak_ptr<DitherTypeState>> DitherTypeSelectedFlagChanged;
	Kiln::Signal2<void, bool, boost::weak_ptr<DitherTypeState>> DitherTypeCompatibleFlagChanged;

private:
	SampleFormatList _sample_formats;
	DitherTypeList _dither_types;
	Kiln::ScopedConnectionList _connections;
};

class HasCodecQuality
{
public:
	struct CodecQuality {
		CodecQuality (std::string const& n, int q)
			: name (n)
			, quality (q)
		{
		}
		std::string name;
		/* 0..100; -1 the encoder's own default */
		int quality;
	};
	typedef boost::shared_ptr<CodecQuality> CodecQualityPtr;
	typedef std::vector<CodecQualityPtr> CodecQualityList;

	HasCodecQuality ();
	virtual ~HasCodecQuality () = default;

	CodecQualityList const& get_codec_qualities () const { return _codec_qualities; }
	bool has_codec_quality (int) const;

private:
	CodecQualityList _codec_qualities;
};

class ExportFormat : public ExportFormatBase::SelectableCompatible
{
public:
	ExportFormat (std::string const& name, ExportFormatBase::FormatId, ExportQuality, bool broadcast_info);

	ExportFormatBase::FormatId get_format_id () const { return _format_id; }
	ExportQuality get_quality () const { return _quality; }
	bool has_broadcast_info () const { return _broadcast_info; }
	/* whether the file type tags files with the session's metadata */
	bool supports_tagging () const;

	bool holds_rate (uint32_t rate) const;
	/* whether the file type can be written with that sample format */
	bool holds_sample_format (ExportFormatBase::SampleFormat) const;

private:
	ExportFormatBase::FormatId _format_id;
	ExportQuality _quality;
	bool _broadcast_info;
};

/* uncompressed whole samples */
class ExportFormatLinear : public ExportFormat, public HasSampleFormat
{
public:
	ExportFormatLinear (std::string const& name, ExportFormatBase::FormatId);
};

/* a WAV file with a broadcast-wave chunk */
class ExportFormatBWF : public ExportFormat, public HasSampleFormat
{
public:
	ExportFormatBWF ();
};

class ExportFormatFLAC : public ExportFormat, public HasSampleFormat
{
public:
	ExportFormatFLAC ();
};

class ExportFormatOggVorbis : public ExportFormat, public HasCodecQuality
{
public:
	ExportFormatOggVorbis ();
};

/* MP3, the encoder's quality chosen like Ogg Vorbis' */
class ExportFormatFFMPEG : public ExportFormat, public HasCodecQuality
{
public:
	ExportFormatFFMPEG ();
};

/* A set of formats, rates and sample formats a medium takes; ticking it
 * leaves only those compatible. */
class ExportFormatCompatibility : public ExportFormatBase::SelectableCompatible
{
public:
	ExportFormatCompatibility (std::string const& name, std::set<ExportFormatBase::FormatId> formats,
				   std::set<uint32_t> rates, std::set<ExportFormatBase::SampleFormat> sample_formats);

	bool admits_format (ExportFormatBase::FormatId f) const { return _formats.count (f) > 0; }
	bool admits_rate (uint32_t r) const { return _rates.count (r) > 0; }
	bool admits_sample_format (ExportFormatBase::SampleFormat f) const { return _sample_formats.count (f) > 0; }

private:
	std::set<ExportFormatBase::FormatId> _formats;
	std::set<uint32_t> _rates;
	std::set<ExportFormatBase::SampleFormat> _sample_formats;
};

typedef boost::shared_ptr<ExportFormat> ExportFormatPtr;
typedef boost::shared_ptr<ExportFormatCompatibility> ExportFormatCompatibilityPtr;

} // namespace SORREL
