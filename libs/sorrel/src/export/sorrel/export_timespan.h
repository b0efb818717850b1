/* ExportTimespan: one range of the session to export, with the name the
 * exported file is called after.
 *
 * Set up from one thread before the export starts; read-only while it
 * runs. No blocking; setting the texts allocates. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/types.h"

namespace SORREL {

class ExportTimespan
{
public:
	explicit ExportTimespan (samplecnt_t sample_rate);

	void set_range (samplepos_t start, samplepos_t end);
	samplepos_t get_start () const { return _start; }
	samplepos_t get_end () const { return _end; }
	/* never negative: an inverted range exports nothing */
	samplecnt_t get_length () const { return _end > _start ? _end - _start : 0; }

	void set_name (std::string const& name) { _name = name; }
	std::string const& name () const { return _name; }

	void set_range_id (std::string const& id) { _range_id = id; }
	std::string const& range_id () const { return _range_id; }

	samplecnt_t sample_rate () const { return _sample_rate; }

	/* rendered at the engine's own pace (heard while it runs) rather
	 * than freewheeling */
	void set_realtime (bool yn) { _realtime = yn; }
	bool realtime () const { return _realtime; }

private:
	samplecnt_t _sample_rate;
	samplepos_t _start = 0;
	samplepos_t _end = 0;
	std::string _name;
	std::string _range_id;
	bool _realtime = false;
};

typedef boost::shared_ptr<ExportTimespan> ExportTimespanPtr;

} // namespace SORREL
