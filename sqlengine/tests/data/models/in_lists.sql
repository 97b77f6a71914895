SELECT a FROM t WHERE a IN ('x', 'y') OR b NOT IN (1, "w")
