-- Raises on purpose while it loads.
error('on purpose')
