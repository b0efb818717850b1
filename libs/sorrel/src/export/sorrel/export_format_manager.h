/* ExportFormatManager: edits one export format specification through lists
 * of selectable items: compatibilities (several may be ticked), quality
 * classes, file formats and sample rates, and each format's sample formats
 * and dither types. Choosing an item writes it into the specification and
 * marks the items that no longer fit the other choices incompatible (a
 * format that cannot hold the chosen rate, a rate the chosen format cannot
 * hold, a sample format a ticked medium does not take); choosing again
 * makes them compatible again. The specification is complete when a
 * compatible format and rate are chosen, and, for a format of whole
 * samples, a compatible sample format and dither type.
 *
 * Items start unchosen: whoever shows the lists chooses the
 * specification's own values through the items' set_selected.
 *
 * One thread (the one editing the format); signals are emitted in it.
 * Allocates. */
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "kiln/scoped_connections.h"
#include "sorrel/export_format_specification.h"
#include "sorrel/export_formats.h"

namespace SORREL {

class ExportFormatManager
{
public:
	class QualityState : public ExportFormatBase::SelectableCompatible
	{
	public:
		QualityState (ExportQuality, std::string const& name);
		ExportQuality quality;
	};
	class SampleRateState : public ExportFormatBase::SelectableCompatible
	{
	public:
		SampleRateState (uint32_t rate, std::string const& name);
		uint32_t rate;
	};
	typedef boost::shared_ptr<QualityState> QualityPtr;
	typedef boost::shared_ptr<SampleRateState> SampleRatePtr;
	typedef std::vector<ExportFormatCompatibilityPtr> CompatList;
	typedef std::vector<QualityPtr> QualityList;
	typedef std::vector<ExportFormatPtr> FormatList;
	typedef std::vector<SampleRatePtr> SampleRateList;

	explicit ExportFormatManager (ExportFormatSpecPtr specification);
	~ExportFormatManager ();

	CompatList const& get_compatibilities () const { return _compatibilities; }
	QualityList const& get_qualities () const { return _qualities; }
	FormatList const& get_formats () const { return _formats; }
	SampleRateList const& get_sample_rates () const { return _sample_rates; }

	ExportFormatPtr selected_format () const;
	SampleRatePtr selected_sample_rate () const;
	QualityPtr selected_quality () const;
	bool complete () const;

	/* the specification's other choices, written as given */
	void select_src_quality (ExportFormatBase::SRCQuality);
	void select_codec_quality (int);
	void select_tagging (bool);
	void select_trim_beginning (bool);
	void select_silence_beginning (AnyTime const&);
	void select_trim_end (bool);
	void select_silence_end (AnyTime const&);
	void select_normalize (bool);
	void select_normalize_loudness (bool);
	void select_normalize_dbfs (float);
	void select_normalize_lufs (float);
	void select_normalize_dbtp (float);
	void select_with_cue (bool);
	void select_with_toc (bool);
	void select_with_mp4chaps (bool);
	void set_name (std::string const&);
	void set_command (std::string const&);

	/* whether the specification is complete, after every choice */
	Kiln::Signal1<void, bool> CompletenessChanged;
	/* the specification's description may have changed */
	Kiln::Signal0<void> DescriptionUpdated;

private:
	void init_lists ();
	void compatibility_chosen ();
	void quality_chosen (bool, QualityState*);
	void format_chosen (bool, ExportFormat*);
	void sample_rate_chosen (bool, SampleRateState*);
	void sample_format_chosen (bool, HasSampleFormat*, HasSampleFormat::SampleFormatState*);
	void dither_type_chosen (bool, HasSampleFormat*, HasSampleFormat::DitherTypeState*);
	void choose_sample_format (HasSampleFormat&);
	void check_compatibility ();
	bool admitted_format (ExportFormat const&) const;
	void changed ();

	ExportFormatSpecPtr _spec;
	CompatList _compatibilities;
	QualityList _qualities;
	FormatList _formats;
	SampleRateList _sample_rates;
	/* set while the manager changes selections itself */
	int _own_change = 0;
	Kiln::ScopedConnectionList _connections;
};

} // namespace SORREL
