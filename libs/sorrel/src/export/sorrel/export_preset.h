/* ExportPreset: one named set of export settings as the profile manager
 * keeps it in its folder. The id names the file and never changes; the
 * name is the user's text. The state is the preset's XML as stored, the
 * outputs the manager writes and whatever its window adds. A preset stays
 * one object while its manager lists it, so a window may compare presets
 * by pointer. GUI thread only. */
#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

class XMLNode;

namespace SORREL {

class ExportPreset
{
public:
	ExportPreset (std::string const& id, std::string const& name)
		: _id (id)
		, _name (name)
	{
	}

	std::string const& id () const { return _id; }
	std::string const& name () const { return _name; }
	void set_name (std::string const& n) { _name = n; }

	/* empty until read from or written to the folder */
	std::shared_ptr<XMLNode const> state () const { return _state; }
	void set_state (std::shared_ptr<XMLNode const> s) { _state = s; }

private:
	std::string _id;
	std::string _name;
	std::shared_ptr<XMLNode const> _state;
};

typedef boost::shared_ptr<ExportPreset> ExportPresetPtr;

} // namespace SORREL
