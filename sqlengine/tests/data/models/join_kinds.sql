SELECT t.a FROM t JOIN u ON t.a = u.a LEFT JOIN v ON a = v.a LEFT INNER JOIN w ON t.a > w.a AND t.b = w.b LEFT OUTER JOIN x ON t.a = x.a RIGHT JOIN y ON t.a = y.a FULL OUTER JOIN z ON t.a = z.a
