/* Tessera::Control: one parameter's current value with its automation
   list (shared with whoever edits it). One thread at a time. */

#ifndef TESSERA_CONTROL_H
#define TESSERA_CONTROL_H

#include <boost/shared_ptr.hpp>

#include <tessera/control_list.h>
#include <tessera/parameter.h>

namespace Tessera {

class Control
{
public:
	Control (Parameter const& p, boost::shared_ptr<ControlList> list = boost::shared_ptr<ControlList> ())
		: _parameter (p)
		, _list (list)
		, _user_value (0.0)
	{
	}
	virtual ~Control () {}

	Parameter const& parameter () const { return _parameter; }
	boost::shared_ptr<ControlList> list () const { return _list; }

	virtual double get_double () const { return _user_value; }
	virtual void set_double (double v) { _user_value = v; }

private:
	Parameter _parameter;
	boost::shared_ptr<ControlList> _list;
	double _user_value;
};

} // namespace Tessera

#endif
