#include "sorrel/panner_shell.h"

namespace SORREL {

Pannable::Pannable (boost::shared_ptr<AutomationControl> azimuth, boost::shared_ptr<AutomationControl> width)
	: _azimuth (azimuth)
	, _width (width)
{
}

Panner::Panner (std::string const& uri, uint32_t in, uint32_t out, boost::shared_ptr<Pannable> p)
	: _uri (uri)
	, _in (in)
	, _out (out)
	, _pannable (p)
{
}

PannerManager&
PannerManager::instance ()
{
	static PannerManager m;
	return m;
}

/* the strip's pan stage: equal power onto two outputs, one input panned,
 * two balanced */
std::map<std::string, std::string>
PannerManager::get_available_panners (uint32_t in, uint32_t out) const
{
	std::map<std::string, std::string> p;
	if (out == 2 && in == 1) {
		p["urn:martenzeta:panner:mono"] = "Equal Power Mono";
	} else if (out == 2 && in == 2) {
		p["urn:martenzeta:panner:balance"] = "Equal Power Balance";
	}
	return p;
}

std::string
PannerManager::default_panner (uint32_t in, uint32_t out) const
{
	std::map<std::string, std::string> const p = get_available_panners (in, out);
	return p.empty () ? std::string () : p.begin ()->first;
}

PannerShell::PannerShell (boost::shared_ptr<Pannable> p)
	: _pannable (p)
{
}

void
PannerShell::configure (uint32_t in, uint32_t out)
{
	std::string const uri = PannerManager::instance ().default_panner (in, out);
	if (_panner && _panner->uri () == uri && _panner->in () == in && _panner->out () == out) {
		return;
	}
	if (uri.empty ()) {
		if (!_panner) {
			return;
		}
		_panner.reset ();
	} else {
		_panner.reset (new Panner (uri, in, out, _pannable));
	}
	Changed (); /* EMIT SIGNAL */
}

} // namespace SORREL
