/* OptionalLastValue: the combiner of signal emissions. For a result type R
   an emission yields the value of the slot that ran last, or an empty
   boost::optional when no slot ran; for void it yields nothing.
   Pure, any thread. */

#ifndef KILN_OPTIONAL_LAST_VALUE_H
#define KILN_OPTIONAL_LAST_VALUE_H

#include <boost/optional.hpp>

namespace Kiln {

template <typename R>
struct OptionalLastValue {
	typedef boost::optional<R> result_type;

	template <typename Iter>
	result_type operator() (Iter first, Iter last) const
	{
		result_type r;
		while (first != last) {
			r = *first;
			++first;
		}
		return r;
	}
};

template <>
struct OptionalLastValue<void> {
	typedef void result_type;
};

} // namespace Kiln

#endif
