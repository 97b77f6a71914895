SELECT a FROM t WHERE a > 5 AND b = 1 AND a < 9
